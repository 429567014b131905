// The application: one Form1 window; closing it ends the program.
#pragma once

#include "app/window/form1_window.h"
#include "platform/system/clock_random.h"
#include "platform/system/thread_sleeper.h"

#include <gtkmm.h>

#include <memory>

namespace wendaro {

inline constexpr const char* application_id = "org.wendaro.Wendaro";

class WendaroApplication final : public Gtk::Application {
public:
    static Glib::RefPtr<WendaroApplication> create();

protected:
    WendaroApplication();
    void on_activate() override;

private:
    ThreadSleeper m_sleeper;
    ClockRandom m_random;
    std::unique_ptr<Form1Window> m_window;
};

} // namespace wendaro
