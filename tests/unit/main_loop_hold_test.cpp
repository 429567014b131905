#include "platform/hold/main_loop_hold.h"
#include "tests/support/main_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

TEST(MainLoopHold, DispatchesTheMainContextWhileTheWorkRunsAndRefusesAHoldInside)
{
    MainLoopHold hold;
    bool dispatched_while_held = false;
    bool nested_refused = false;
    std::promise<void> dispatched;
    run_when([] { return true; },
             [&] {
                 dispatched_while_held = hold.held();
                 try {
                     hold.run([] {});
                 } catch (const HoldError&) {
                     nested_refused = true;
                 }
                 dispatched.set_value();
             });
    // The work ends once the main context has run the action, or fails to.
    hold.run([&] { dispatched.get_future().wait_for(10s); });
    EXPECT_TRUE(dispatched_while_held);
    EXPECT_TRUE(nested_refused);
    EXPECT_FALSE(hold.held());
}

TEST(MainLoopHold, HandsTheWorksErrorBackToTheStatementThatHeld)
{
    MainLoopHold hold;
    EXPECT_THROW(hold.run([] { throw std::runtime_error("fetch failed"); }), std::runtime_error);
    EXPECT_FALSE(hold.held());
}

} // namespace
} // namespace wendaro::testing
