#pragma once

#include <ostream>

// A one-line progress bar for long renders, redrawn in place ("\r") when its percentage changes;
// silent when not shown.
class ProgressBar
{
public:
    ProgressBar(std::ostream& out, int total, bool shown);
    // done of total steps are complete.
    void Update(int done);
    // Ends the line (only when something was drawn).
    void Finish();

private:
    std::ostream& m_out;
    int m_total;
    bool m_shown;
    int m_percent = -1; // last drawn
};
