#include "app/window/users_hand.h"

#include <gtkmm/eventcontrollerlegacy.h>

namespace wendaro {
namespace {

using namespace std::chrono_literals;

constexpr auto at_work_after = 2s;

// A wheel, a press, a drag or a key: what the user does in the widget.
bool is_work(const Gdk::Event& event)
{
    switch (event.get_event_type()) {
    case Gdk::Event::Type::SCROLL:
    case Gdk::Event::Type::BUTTON_PRESS:
    case Gdk::Event::Type::TOUCH_BEGIN:
    case Gdk::Event::Type::KEY_PRESS:
        return true;
    case Gdk::Event::Type::MOTION_NOTIFY:
        return (event.get_modifier_state() & Gdk::ModifierType::BUTTON1_MASK) != Gdk::ModifierType{};
    default:
        return false;
    }
}

} // namespace

UsersHand::UsersHand(Gtk::Widget& widget, std::function<void()> left)
    : m_left(std::move(left)), m_leaving([this] { when_left(); }, at_work_after)
{
    // Before the widget's own handling, which may take the event; this only looks.
    auto events = Gtk::EventControllerLegacy::create();
    events->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    events->signal_event().connect(sigc::mem_fun(*this, &UsersHand::on_event), false);
    widget.add_controller(events);
    auto pointer = Gtk::EventControllerMotion::create();
    pointer->signal_enter().connect(sigc::mem_fun(*this, &UsersHand::on_enter));
    pointer->signal_leave().connect(sigc::mem_fun(*this, &UsersHand::on_leave));
    widget.add_controller(pointer);
}

bool UsersHand::at_work() const
{
    return m_pointer_over || Clock::now() - m_last_worked < at_work_after;
}

bool UsersHand::on_event(const Glib::RefPtr<const Gdk::Event>& event)
{
    if (!is_work(*event)) return false;
    m_last_worked = Clock::now();
    m_leaving.cancel();
    if (!m_pointer_over) m_leaving.ask();
    return false;
}

void UsersHand::on_enter(double, double)
{
    m_pointer_over = true;
    m_leaving.cancel();
}

void UsersHand::on_leave()
{
    m_pointer_over = false;
    m_leaving.cancel();
    m_leaving.ask();
}

void UsersHand::when_left()
{
    if (!at_work()) m_left();
}

} // namespace wendaro
