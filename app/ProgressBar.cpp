#include "ProgressBar.h"

#include <string>

namespace {
constexpr int kBarWidth = 30; // characters between the brackets
} // namespace

ProgressBar::ProgressBar(std::ostream& out, int total, bool shown, const char* label)
    : m_out(out), m_total(total > 0 ? total : 1), m_shown(shown), m_label(label)
{
}

void ProgressBar::Update(int done)
{
    if (!m_shown)
        return;
    const int percent = static_cast<int>(100LL * done / m_total);
    if (percent == m_percent)
        return;
    m_percent = percent;
    const int filled = static_cast<int>(static_cast<long long>(kBarWidth) * done / m_total);
    m_out << "\r" << m_label << " [" << std::string(static_cast<std::size_t>(filled), '#')
          << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] " << percent
          << "% " << done << "/" << m_total << std::flush;
}

void ProgressBar::Finish()
{
    if (m_shown && m_percent >= 0)
        m_out << "\n" << std::flush;
}
