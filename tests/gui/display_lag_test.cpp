#include "app/window/display_lag.h"
#include "tests/support/main_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using Shown = std::vector<std::string>;

// At once between steps; in a step, within the lag and in the order asked
// for, also a show asked for after the step while others still wait.
TEST(DisplayLag, ShowsInTheOrderAskedAndAtOnceOnlyWhenNothingWaits)
{
    bool lagging = false;
    DisplayLag lag([&] { return lagging; });
    LaggedShows label;
    LaggedShows entry;
    label.lag_with(lag);
    entry.lag_with(lag);
    Shown shown;
    const auto show = [&shown](std::string what) { return [&shown, what] { shown.push_back(what); }; };
    label.show(show("at rest"));
    EXPECT_EQ(shown, Shown{"at rest"});
    lagging = true;
    label.show(show("caption"));
    entry.show(show("address"));
    lagging = false;
    label.show(show("after the step"));
    EXPECT_EQ(shown, Shown{"at rest"});
    EXPECT_TRUE(iterate_until([&] { return shown.size() == 4; }));
    EXPECT_EQ(shown, (Shown{"at rest", "caption", "address", "after the step"}));
}

// A control's waiting shows go when it forgets them or goes itself; the
// others' stay, and show at once when asked for.
TEST(DisplayLag, DropsOnlyTheShowsOfAControlThatForgetsOrGoes)
{
    DisplayLag lag([] { return true; });
    Shown shown;
    const auto show = [&shown](std::string what) { return [&shown, what] { shown.push_back(what); }; };
    LaggedShows list;
    LaggedShows label;
    list.lag_with(lag);
    label.lag_with(lag);
    {
        LaggedShows gone;
        gone.lag_with(lag);
        gone.show(show("gone"));
    }
    list.show(show("forgotten"));
    label.show(show("kept"));
    list.forget();
    list.show_waiting();
    EXPECT_EQ(shown, Shown{"kept"});
    settle();
    EXPECT_EQ(shown, Shown{"kept"});
}

} // namespace
} // namespace wendaro::testing
