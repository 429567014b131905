#include "app/window/display_lag.h"

#include <chrono>
#include <utility>

namespace wendaro {
namespace {

// Past the browser's usual start of its load, under half a frame.
constexpr std::chrono::milliseconds lag{8};

} // namespace

DisplayLag::DisplayLag(std::function<bool()> lagging)
    : m_lagging(std::move(lagging)), m_show_waiting([this] { show_waiting(); }, lag)
{
}

void DisplayLag::show(const void* control, std::function<void()> show)
{
    if (m_waiting.empty() && !m_lagging()) {
        show();
        return;
    }
    m_waiting.push_back({control, std::move(show)});
    m_show_waiting.ask();
}

void DisplayLag::show_waiting()
{
    // A show that asks for another has it run after those before it.
    while (!m_waiting.empty())
        for (Waiting& next : std::exchange(m_waiting, {}))
            next.show();
    m_show_waiting.cancel();
}

void DisplayLag::forget(const void* control)
{
    std::erase_if(m_waiting, [control](const Waiting& waiting) { return waiting.control == control; });
    if (m_waiting.empty()) m_show_waiting.cancel();
}

void LaggedShows::show(std::function<void()> show)
{
    if (m_lag)
        m_lag->show(this, std::move(show));
    else
        show();
}

void LaggedShows::show_waiting()
{
    if (m_lag) m_lag->show_waiting();
}

void LaggedShows::forget()
{
    if (m_lag) m_lag->forget(this);
}

} // namespace wendaro
