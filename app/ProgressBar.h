#pragma once

#include <ostream>

// A one-line progress bar for long work (renders, imports), redrawn in place ("\r") when its
// percentage changes; silent when not shown. label names the work ("rendering").
class ProgressBar
{
public:
    ProgressBar(std::ostream& out, int total, bool shown, const char* label = "rendering");
    // done of total steps are complete.
    void Update(int done);
    // Ends the line (only when something was drawn).
    void Finish();

private:
    std::ostream& m_out;
    int m_total;
    bool m_shown;
    const char* m_label; // static text
    int m_percent = -1;  // last drawn
};
