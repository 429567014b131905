// Helpers for tests that show a widget in a real window.
#pragma once

#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <string>

namespace wendaro::testing {

// Iterates the main context until nothing is pending.
inline void settle()
{
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

// Iterates the main context until `done` holds or a few seconds have passed.
inline bool iterate_until(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    return done();
}

// Waits until the widget's window has painted a frame after this call.
inline void wait_for_frame(Gtk::Widget& widget)
{
    bool painted = false;
    auto* clock = widget.get_frame_clock()->gobj();
    const gulong handler =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    widget.queue_draw();
    iterate_until([&painted] { return painted; });
    g_signal_handler_disconnect(clock, handler);
    settle();
}

} // namespace wendaro::testing
