/*
 * Queues the work as a one-shot main loop source, whose connection shows whether a run is still
 * due.
 */
#include "app/window/before_next_frame.h"

namespace wendaro {

void BeforeNextFrame::ask()
{
    // Still connected while the work runs, so asking from inside it adds nothing.
    if (m_waiting.connected()) return;
    const auto run = [this] {
        m_work();
        return false;
    };
    m_waiting = m_delay.count() == 0 ? Glib::signal_idle().connect(run, Glib::PRIORITY_HIGH_IDLE)
                                     : Glib::signal_timeout().connect(run, static_cast<unsigned>(m_delay.count()),
                                                                      Glib::PRIORITY_HIGH_IDLE);
}

} // namespace wendaro
