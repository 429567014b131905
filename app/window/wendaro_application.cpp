#include "app/window/wendaro_application.h"

namespace wendaro {

Glib::RefPtr<WendaroApplication> WendaroApplication::create()
{
    return Glib::make_refptr_for_instance(new WendaroApplication());
}

WendaroApplication::WendaroApplication() : Gtk::Application(application_id)
{
    // The icon theme's icon of this name is the one installed with the program.
    Gtk::Window::set_default_icon_name(application_id);
#if GLIB_CHECK_VERSION(2, 80, 0)
    g_application_set_version(G_APPLICATION(gobj()), WENDARO_VERSION);
#endif
}

void WendaroApplication::on_activate()
{
    if (!m_window) {
        m_window = std::make_unique<Form1Window>(m_sleeper, m_random);
        add_window(*m_window);
    }
    m_window->present();
}

} // namespace wendaro
