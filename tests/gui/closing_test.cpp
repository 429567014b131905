// Closing the window ends the program at once, and says nothing on its way
// out.
#include "app/window/wendaro_application.h"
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

constexpr std::string_view closing = "test: closing the window\n";

Gtk::Window* shown_window()
{
    for (Gtk::Window* window : Gtk::Window::list_toplevels())
        if (window->get_visible()) return window;
    return nullptr;
}

// As a window manager asks it to; the program has a second to end.
void close_within_a_second(Gtk::Window& window)
{
    std::cerr << closing << std::flush;
    window.close();
    std::thread([] {
        std::this_thread::sleep_for(1s);
        std::cerr << "test: the program still runs a second after the close\n";
        std::_Exit(EXIT_FAILURE);
    }).detach();
}

// The program as main runs it, closed once its window is shown.
int run_and_close()
{
    run_when([] { return shown_window() != nullptr; },
             [] { Glib::signal_timeout().connect_once([] { close_within_a_second(*shown_window()); }, 1000); });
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
    EXPECT_EXIT(std::exit(run_and_close()), ::testing::ExitedWithCode(0), ::testing::Truly(says_nothing_on_closing));
}

} // namespace
} // namespace wendaro::testing
