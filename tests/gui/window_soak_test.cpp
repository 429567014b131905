// A long walk of the real window and the real WebKit over one loopback site
// of ordinary pages (50 to 300 KB with their images, style sheet and a little
// script), with the resident memory of the program and all its WebKit
// processes taken at every step. WENDARO_SOAK_STEPS sets the number of steps
// (30 unless told), WENDARO_SOAK_PAUSE_MS the pause (100 ms unless told; the
// program's own is 1000); at 2,000 steps or more the memory must meet its
// bounds. scripts/soak runs it.
#include "app/window/form1_window.h"
#include "platform/system/clock_random.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/window_doubles.h"
#include "tests/gui/process_memory.h"
#include "tests/gui/soak_web.h"
#include "tests/support/main_loop.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

int from_environment(const char* name, int otherwise)
{
    const char* const value = std::getenv(name);
    return value ? std::stoi(value) : otherwise;
}

void print_sample(int step, const Memory& memory)
{
    std::cout << "window soak: step " << step << ": resident " << megabytes(memory.resident) << ", proportional "
              << megabytes(memory.proportional) << ", web processes " << megabytes(memory.web_processes)
              << ", the program itself " << megabytes(memory.program) << std::endl;
}

// The walk's steps, as its status label shows them: each step begins with
// the same caption.
class StepCounter {
public:
    explicit StepCounter(Gtk::Window& window) : m_label(widget_named<Gtk::Inscription>(window, "Label1"))
    {
        m_label.property_text().signal_changed().connect(
            [this] { m_steps += m_label.get_text() == Glib::ustring(std::string(status::extracting)) ? 1 : 0; });
    }

    int steps() const { return m_steps; }

private:
    Gtk::Inscription& m_label;
    int m_steps = 0;
};

TEST(WindowSoak, TheRealWindowWalksLongWithBoundedMemory)
{
    const int steps = from_environment("WENDARO_SOAK_STEPS", 30);
    const int early = std::min(200, steps);
    const SoakWeb site;
    // The pause only waits; a short one lets 2,000 steps take minutes, not
    // the better part of an hour.
    ShortSleeper sleeper;
    sleeper.length_ms = from_environment("WENDARO_SOAK_PAUSE_MS", 100);
    ClockRandom random;
    Form1Window window(sleeper, random);
    const StepCounter counter(window);
    window.present();
    ASSERT_TRUE(iterate_until([&] { return window.get_child()->get_width() > 0; }));
    widget_named<Gtk::Entry>(window, "Text2").set_text(site.address(0));
    click(widget_named<Gtk::Widget>(window, "Play"));

    Memory at_early;
    std::size_t peak = 0;
    int step = 0;
    int rests = 0;
    while (step < steps) {
        if (!iterate_until([&] { return counter.steps() > step; }, 20s)) {
            ++rests;
            click(widget_named<Gtk::Widget>(window, "Play"));
            continue;
        }
        step = counter.steps();
        const Memory now = memory_now(site.server());
        peak = std::max(peak, now.resident);
        if (at_early.resident == 0 && step >= early) at_early = now;
        if (step % 100 == 0 || step == steps) print_sample(step, now);
    }
    const Memory at_end = memory_now(site.server());
    std::cout << "window soak: " << steps << " steps, " << rests << " rests; resident at step " << early << " "
              << megabytes(at_early.resident) << ", at the end " << megabytes(at_end.resident) << ", growth "
              << megabytes(at_end.resident - std::min(at_end.resident, at_early.resident)) << ", peak "
              << megabytes(peak) << std::endl;
    EXPECT_EQ(rests, 0);
    if (steps >= 2000) {
        EXPECT_LE(at_end.resident, at_early.resident + 150'000'000);
        EXPECT_LE(peak, 1'000'000'000U);
    }
}

} // namespace
} // namespace wendaro::testing
