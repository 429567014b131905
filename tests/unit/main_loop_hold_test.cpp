#include "platform/hold/main_loop_hold.h"
#include "tests/support/main_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

TEST(MainLoopHold, DispatchesTheMainContextWhileTheWorkRunsAndRefusesAHoldInside)
{
    MainLoopHold hold;
    bool nested_refused = false;
    std::promise<void> dispatched;
    run_when([] { return true; },
             [&] {
                 try {
                     hold.run([] {});
                 } catch (const HoldError&) {
                     nested_refused = true;
                 }
                 dispatched.set_value();
             });
    // The work ends once the main context has run the action, or fails to.
    hold.run([&] { dispatched.get_future().wait_for(10s); });
    EXPECT_TRUE(nested_refused) << "the action ran while the hold held, and no hold went inside";
    EXPECT_NO_THROW(hold.run([] {})) << "the hold has ended";
}

TEST(MainLoopHold, HandsTheWorksErrorBackToTheStatementThatHeld)
{
    MainLoopHold hold;
    EXPECT_THROW(hold.run([] { throw std::runtime_error("fetch failed"); }), std::runtime_error);
    EXPECT_NO_THROW(hold.run([] {})) << "the hold has ended";
}

// The deadline the pause was given, and the thread it slept on.
class DeadlineSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds) override { ADD_FAILURE() << "slept for a duration"; }
    void sleep_until(Clock::time_point deadline) override
    {
        given = deadline;
        slept_on = std::this_thread::get_id();
    }

    Clock::time_point given;
    std::thread::id slept_on;
};

// The pause counts from the call: its own thread's start does not make it longer.
TEST(HeldSleeper, SleepsOnAWorkerUntilTheDurationAfterTheCall)
{
    MainLoopHold hold;
    DeadlineSleeper sleeper;
    HeldSleeper held(sleeper, hold);
    const Sleeper::Clock::time_point before = Sleeper::Clock::now();
    held.sleep(1000ms);
    const Sleeper::Clock::time_point after = Sleeper::Clock::now();
    EXPECT_GE(sleeper.given, before + 1000ms);
    EXPECT_LE(sleeper.given, after + 1000ms);
    EXPECT_NE(sleeper.slept_on, std::this_thread::get_id());
}

// A sleeper that knows only durations sleeps what is left in whole
// milliseconds, rounded up, and nothing for a deadline gone by.
TEST(Sleeper, SleepsUntilADeadlineForTheWholeMillisecondsLeft)
{
    struct DurationSleeper final : Sleeper {
        void sleep(std::chrono::milliseconds duration) override { slept.push_back(duration); }
        std::vector<std::chrono::milliseconds> slept;
    } sleeper;
    const Sleeper::Clock::time_point before = Sleeper::Clock::now();
    sleeper.sleep_until(before + 1000ms);
    const Sleeper::Clock::time_point after = Sleeper::Clock::now();
    sleeper.sleep_until(Sleeper::Clock::now() - 5ms);
    ASSERT_EQ(sleeper.slept.size(), 2U);
    // What was left when it looked, which lies between the two.
    EXPECT_GE(sleeper.slept[0], std::chrono::floor<std::chrono::milliseconds>(before + 1000ms - after));
    EXPECT_LE(sleeper.slept[0], 1000ms);
    EXPECT_EQ(sleeper.slept[1], 0ms);
}

} // namespace
} // namespace wendaro::testing
