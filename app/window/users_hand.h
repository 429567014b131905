// Whether the user works in a widget: the pointer over it, or a wheel, a
// press, a drag or a key in it within the last two seconds. Keyboard focus
// alone does not count: after a click the focus stays where it was clicked.
#pragma once

#include "app/window/before_next_frame.h"

#include <gtkmm.h>

#include <chrono>
#include <functional>

namespace wendaro {

class UsersHand {
public:
    // left runs each time the user has left the widget: the pointer gone,
    // and two seconds past their last wheel, press, drag or key.
    UsersHand(Gtk::Widget& widget, std::function<void()> left);
    bool at_work() const;

private:
    using Clock = std::chrono::steady_clock;

    bool on_event(const Glib::RefPtr<const Gdk::Event>& event);
    void on_enter(double x, double y);
    void on_leave();
    void when_left();

    std::function<void()> m_left;
    bool m_pointer_over = false;
    Clock::time_point m_last_worked;
    BeforeNextFrame m_leaving;
};

} // namespace wendaro
