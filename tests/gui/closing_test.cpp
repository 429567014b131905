// Closing the window ends the program, whatever the walk is doing, and says
// nothing on its way out.
#include "app/window/wendaro_application.h"
#include "tests/gui/gui_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <string_view>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view closing = "test: closing the window\n";

// The program as main runs it, closed as a window manager closes it once
// its window is shown.
int run_and_close()
{
    auto application = WendaroApplication::create();
    application->signal_window_added().connect([](Gtk::Window* window) {
        Glib::signal_timeout().connect_once(
            [window] {
                std::cerr << closing << std::flush;
                window->close();
            },
            1000);
    });
    return application->run(0, nullptr);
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
