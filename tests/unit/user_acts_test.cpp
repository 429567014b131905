/*
 * Checks when UserActs runs an act: at once outside a step, but after the step's own work when
 * made inside hold_during, in the order made and before the next step.
 */
#include "app/form1/user_acts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using Entries = std::vector<std::string>;

TEST(UserActs, RunAtOnceBetweenStepsAndAfterTheStepInTheOrderMadeDuringIt)
{
    UserActs acts;
    Entries ran;
    // The name is copied into the act, because a held act runs after this call has returned.
    const auto act = [&](std::string name) { acts.act([&ran, name] { ran.push_back(name); }); };
    act("between");
    acts.hold_during([&] {
        act("first");
        act("second");
        ran.push_back("step ends");
    });
    acts.hold_during([&] { ran.push_back("next step"); });
    act("after");
    EXPECT_EQ(ran, (Entries{"between", "step ends", "first", "second", "next step", "after"}));
}

} // namespace
} // namespace wendaro::testing
