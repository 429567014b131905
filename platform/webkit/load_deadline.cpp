/*
 * Wraps a one-shot main-loop timeout: begin() restarts the full limit, and expire() runs the
 * callback unless end() or destruction disconnects it first.
 */
#include "platform/webkit/load_deadline.h"

#include <glibmm/main.h>

#include <utility>

namespace wendaro {

LoadDeadline::LoadDeadline(std::chrono::milliseconds limit, std::function<void()> overdue)
    : m_limit(limit), m_overdue(std::move(overdue))
{
}

LoadDeadline::~LoadDeadline()
{
    m_timer.disconnect();
}

void LoadDeadline::begin()
{
    m_timer.disconnect();
    m_timer = Glib::signal_timeout().connect(sigc::mem_fun(*this, &LoadDeadline::expire),
                                             static_cast<unsigned>(m_limit.count()));
}

void LoadDeadline::end()
{
    m_timer.disconnect();
}

bool LoadDeadline::expire()
{
    m_overdue();
    // False removes the timeout, so overdue runs once per begin().
    return false;
}

} // namespace wendaro
