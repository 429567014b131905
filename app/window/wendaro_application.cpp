#include "app/window/wendaro_application.h"

#include "app/window/form1_window.h"
#include "platform/system/clock_random.h"
#include "platform/system/thread_sleeper.h"

#include <gtkmm.h>
#include <gtkmm/init.h>

#include <cstdlib>
#include <stdexcept>

namespace wendaro {

// No Gtk::Application: a GApplication exports its actions and its
// application interface on the session bus even when it owns no name.
void start_toolkit()
{
    // GTK takes the program's name for the window class and the app id.
    g_set_prgname(application_id);
    if (!gtk_init_check()) throw std::runtime_error("wendaro: cannot open the display");
    Gtk::init_gtkmm_internals();
    // The icon theme's icon of this name is the one installed with the program.
    Gtk::Window::set_default_icon_name(application_id);
}

int run_program()
{
    start_toolkit();
    ThreadSleeper sleeper;
    ClockRandom random;
    Form1Window window(sleeper, random);
    const Glib::RefPtr<Glib::MainLoop> loop = Glib::MainLoop::create();
    window.signal_hide().connect([&loop] { loop->quit(); });
    window.present();
    loop->run();
    return EXIT_SUCCESS;
}

} // namespace wendaro
