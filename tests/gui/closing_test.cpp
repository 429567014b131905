// Closing the window ends the program at once, whatever the walk is doing:
// by the window manager, and by the close button of the title bar that GTK
// draws itself (client-side decorations, always so on Wayland), also while a
// step holds the window; and closing says nothing on its way out. The title
// bar's cases run under a compositing window manager with GTK_CSD=1
// (with_window_manager.sh).
#include "app/window/form1_window.h"
#include "app/window/wendaro_application.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/window_doubles.h"
#include "tests/support/loopback_site.h"
#include "tests/support/main_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

enum ExitCode { closed = 0, still_running = 1, no_title_bar = 2, hangs = 3 };

// A program that has not ended this long after the close has not answered
// it: the user would have given up on it. How soon it ends is the day
// soak's figure.
void end_before_giving_up(std::string_view after)
{
    std::thread([after = std::string(after)] {
        std::this_thread::sleep_for(10s);
        std::cerr << "test: the program still runs ten seconds after " << after << "\n";
        std::_Exit(hangs);
    }).detach();
}

// As a window manager asks it to.
void close_by_window_manager(Gtk::Window& window)
{
    window.close();
    end_before_giving_up("the close");
}

Gtk::Widget* shown_close_button(Gtk::Widget& root)
{
    if (GTK_IS_BUTTON(root.gobj()) && root.has_css_class("close") && root.get_width() > 0) return &root;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
        if (Gtk::Widget* const found = shown_close_button(*child)) return found;
    return nullptr;
}

// As a user does it: a click on the title bar's button, through the X
// server. The button is GTK's: the window manager's own would be no widget
// of the window.
void close_by_title_bar(Gtk::Window& window)
{
    Gtk::Widget* const button = shown_close_button(window);
    if (!button) {
        std::cerr << "test: GTK draws no title bar with a close button\n";
        std::_Exit(no_title_bar);
    }
    click(*button);
    end_before_giving_up("the click");
}

using Close = void (*)(Gtk::Window&);

// What holds the step when the window is closed: its pause, or a fetch
// that never ends.
enum class Hold { pause, fetch };

[[noreturn]] void walk_and_close_during(Hold hold, Close close)
{
    LoopbackSite site;
    ShortSleeper sleeper;
    if (hold == Hold::pause) {
        site.page("/p0", "<a href=\"" + site.address("/p0") + "\">again</a>");
        sleeper.length_ms = 60000;
    } else {
        site.endless_to_transfer("/p0", "<p>the transfer never gets this</p>");
    }
    RepeatingRandom random({0.5F});
    Form1Window window(sleeper, random);
    window.present();
    iterate_until([&] { return window.get_child()->get_width() > 0; });
    widget_named<Gtk::Entry>(window, "Text2").set_text(site.address("/p0"));
    click(widget_named<Gtk::Widget>(window, "Play"));
    run_when([&] { return hold == Hold::pause ? sleeper.pausing.load() : site.requested("/p0", false); },
             [&] { close(window); });
    iterate_until([] { return false; }, 30s);
    std::_Exit(still_running);
}

void expect_closing_ends_the_program_during_a_step(Close close)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const Hold hold : {Hold::pause, Hold::fetch}) {
        SCOPED_TRACE(hold == Hold::pause ? "during the pause" : "during a held fetch");
        EXPECT_EXIT(walk_and_close_during(hold, close), ::testing::ExitedWithCode(closed), "");
    }
}

TEST(ClosingDeathTest, AWindowManagersCloseEndsTheProgramDuringAStep)
{
    expect_closing_ends_the_program_during_a_step(close_by_window_manager);
}

TEST(TitleBarDeathTest, TheCloseButtonEndsTheProgramDuringAStep)
{
    expect_closing_ends_the_program_during_a_step(close_by_title_bar);
}

constexpr std::string_view closing = "test: closing the window\n";

Gtk::Window* shown_window()
{
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
        if (window->get_visible()) return window;
    return nullptr;
}

// The program as main runs it, closed once its window is shown.
int run_and_close()
{
    run_when([] { return shown_window() != nullptr; },
             [] {
                 Glib::signal_timeout().connect_once(
                     [] {
                         std::cerr << closing << std::flush;
                         close_by_window_manager(*shown_window());
                     },
                     1000);
             });
    return run_program();
}

// What the program printed from the close on holds no warning.
bool says_nothing_on_closing(const std::string& output)
{
    const std::size_t close = output.find(closing);
    if (close == std::string::npos) return false;
    const std::string after = output.substr(close);
    return after.find("WARNING") == std::string::npos && after.find("CRITICAL") == std::string::npos;
}

TEST(ClosingDeathTest, ClosingTheShownWindowEndsTheProgramSayingNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(run_and_close()), ::testing::ExitedWithCode(closed),
                ::testing::Truly(says_nothing_on_closing));
}

} // namespace
} // namespace wendaro::testing
