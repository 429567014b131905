// Runs the widget tests inside a started Gtk::Application, so that windows
// can be shown; each test iterates the main context itself.
#include <gtest/gtest.h>
#include <gtkmm.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    auto application = Gtk::Application::create("org.wendaro.WidgetTests", Gio::Application::Flags::NON_UNIQUE);
    application->register_application();
    return RUN_ALL_TESTS();
}
