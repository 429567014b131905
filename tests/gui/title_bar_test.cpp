// The close button of the title bar that GTK draws itself (client-side
// decorations, always so on Wayland) ends the program at once, also while a
// step holds the window. Run under a compositing window manager with
// GTK_CSD=1 (with_window_manager.sh).
#include "app/window/form1_window.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/window_doubles.h"
#include "tests/support/loopback_site.h"
#include "tests/support/main_loop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

enum ExitCode { closed = 0, still_running = 1, no_title_bar = 2, too_slow = 3 };

Gtk::Widget* shown_close_button(Gtk::Widget& root)
{
    if (GTK_IS_BUTTON(root.gobj()) && root.has_css_class("close") && root.get_width() > 0) return &root;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
        if (Gtk::Widget* const found = shown_close_button(*child)) return found;
    return nullptr;
}

// The title bar's, drawn by GTK: the window manager's own would not be a
// widget of the window.
Gtk::Widget& close_button(Gtk::Window& window)
{
    if (Gtk::Widget* const button = shown_close_button(window)) return *button;
    std::cerr << "test: GTK draws no title bar with a close button\n";
    std::_Exit(no_title_bar);
}

// As a user does it: a click on the button, through the X server. The
// program has a second to end.
void close_by_title_bar(Gtk::Window& window)
{
    click(close_button(window));
    std::thread([] {
        std::this_thread::sleep_for(1s);
        std::cerr << "test: the program still runs a second after the click\n";
        std::_Exit(too_slow);
    }).detach();
}

// Starts a walk on a page of the site, and closes the window by its title
// bar as soon as ready holds.
[[noreturn]] void walk_and_close_when(LoopbackSite& site, ShortSleeper& sleeper, const std::function<bool()>& ready)
{
    RepeatingRandom random({0.5F});
    Form1Window window(sleeper, random);
    window.present();
    iterate_until([&] { return window.get_child()->get_width() > 0; });
    widget_named<Gtk::Entry>(window, "Text2").set_text(site.address("/p0"));
    click(widget_named<Gtk::Widget>(window, "Play"));
    run_when(ready, [&] { close_by_title_bar(window); });
    iterate_until([] { return false; }, 30s);
    std::_Exit(still_running);
}

TEST(TitleBarDeathTest, TheCloseButtonEndsTheProgramWithinASecondDuringAPause)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LoopbackSite site;
            site.page("/p0", "<a href=\"" + site.address("/p0") + "\">again</a>");
            ShortSleeper sleeper;
            sleeper.length_ms = 60000;
            walk_and_close_when(site, sleeper, [&] { return sleeper.pausing.load(); });
        },
        ::testing::ExitedWithCode(closed), "");
}

TEST(TitleBarDeathTest, TheCloseButtonEndsTheProgramWithinASecondDuringAHeldFetch)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LoopbackSite site;
            site.endless_to_transfer("/p0", "<p>the transfer never gets this</p>");
            ShortSleeper sleeper;
            walk_and_close_when(site, sleeper, [&] { return site.requested("/p0", false); });
        },
        ::testing::ExitedWithCode(closed), "");
}

} // namespace
} // namespace wendaro::testing
