/*
 * Checks that a hold keeps dispatching the main context while its work runs on, that a second hold
 * asked for from inside is refused, and that an error thrown by the work reaches the caller. After
 * either outcome the hold must be free again.
 */
#include "platform/hold/main_loop_hold.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

// Runs action from the main context as soon as it is next dispatched.
void soon(std::function<void()>& action)
{
    // GLib keeps the bare address of the action, so the caller's function object must outlive the
    // dispatch.
    g_idle_add(
        +[](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        &action);
}

TEST(MainLoopHold, DispatchesTheMainContextWhileTheWorkRunsAndRefusesAHoldInside)
{
    MainLoopHold hold;
    bool dispatched_while_held = false;
    bool nested_refused = false;
    std::function<void()> during = [&] {
        dispatched_while_held = hold.held();
        try {
            hold.run([] {});
        } catch (const HoldError&) {
            nested_refused = true;
        }
    };
    // Queued before the hold begins, since the test's thread is inside run() from then on.
    soon(during);
    hold.run([] { std::this_thread::sleep_for(200ms); });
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
