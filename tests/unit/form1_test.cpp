#include "tests/doubles/memory_controls.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>

namespace wendaro::testing {
namespace {

using Entries = std::vector<std::string>;

// Fails at the navigation itself, so whatever a handler wrote before that point stays visible in
// the controls.
class ThrowingBrowser final : public Browser {
public:
    void navigate(std::string_view) override { throw std::runtime_error("test: navigation refused"); }
    std::string location() const override { return {}; }
    void show() override {}
};

TEST(Handlers, FormLoadSendsTheBrowserToTheBlankPageOnly)
{
    Form1Rig rig;
    rig.form.Form_Load();
    EXPECT_EQ(rig.WebBrowser1.navigations, Entries{"about:blank"});
    EXPECT_FALSE(rig.WebBrowser1.shown);
    EXPECT_TRUE(rig.Label1.captions.empty());
}

TEST(Handlers, PlaySendsTheStartAddressUnchanged)
{
    // The empty address and the one with spaces show that the handler neither trims, completes nor
    // rejects what it is given.
    for (const std::string address : {"http://start.test", "", "  spaced.test  ", "no-scheme.test"}) {
        SCOPED_TRACE(address);
        Form1Rig rig;
        rig.Text2.value = address;
        rig.form.Play_Click();
        EXPECT_TRUE(rig.WebBrowser1.shown);
        EXPECT_EQ(rig.Text3.value, address);
        EXPECT_EQ(rig.WebBrowser1.navigations, Entries{address});
        EXPECT_EQ(rig.Label1.captions, Entries{std::string(status::loading_yours)});
        EXPECT_TRUE(rig.Label1.shown);
    }
}

TEST(Handlers, PlayingTheSameAddressAgainNavigatesAgain)
{
    Form1Rig rig;
    rig.form.Play_Click();
    rig.form.Play_Click();
    EXPECT_EQ(rig.WebBrowser1.navigations, (Entries{"http://start.test", "http://start.test"}));
}

TEST(Handlers, AClickOnAnEntryLoadsItAndLeavesTheStartAddress)
{
    Form1Rig rig;
    rig.List1.append("http://a.test");
    rig.List1.append("http://b.test");
    rig.List1.select(1);
    rig.List1.select(1);
    EXPECT_EQ(rig.WebBrowser1.navigations, (Entries{"http://b.test", "http://b.test"}));
    EXPECT_EQ(rig.Text2.value, "http://start.test");
    EXPECT_EQ(rig.Label1.caption(), status::loading_yours);
    // The clicked caption comes first and the loading one replaces it, so the current caption
    // alone would not show that both were written.
    EXPECT_EQ(rig.Label1.captions.front(), status::loading_clicked);
}

// A click on an entry that a backtrack took from the list before the click
// ran loads the entry clicked, as a click on it would.
TEST(Handlers, AClickOnAnEntryTheListNoLongerHoldsLoadsItAsTheListHeldIt)
{
    Form1Rig rig;
    rig.List1.append("http://refilled.test");
    rig.form.List1_Click(share("http://clicked.test"));
    EXPECT_EQ(rig.WebBrowser1.navigations, Entries{"http://clicked.test"});
    EXPECT_EQ(rig.Label1.captions, (Entries{std::string(status::loading_clicked), std::string(status::loading_yours)}));
    EXPECT_EQ(rig.Text2.value, "http://start.test");
}

TEST(Handlers, AClickWithoutASelectionFailsAfterItsCaption)
{
    Form1Rig rig;
    EXPECT_THROW(rig.form.List1_Click(), ControlError);
    EXPECT_EQ(rig.Label1.captions, Entries{std::string(status::loading_clicked)});
    EXPECT_TRUE(rig.WebBrowser1.navigations.empty());
}

TEST(Handlers, AFailedNavigationLeavesTheCaptionAndReachesTheWriter)
{
    Form1Rig rig;
    ThrowingBrowser browser;
    // This form writes to the rig's controls, so the rig shows its results; only the browser
    // differs. The browser is declared before the form and so outlives it.
    Form1 form{{rig.Text1, rig.Text2, rig.Text3, rig.List1, rig.List2, rig.Label1},
               {browser, rig.Inet1, pcre2_matcher_factory(), rig.random, rig.sleeper}};
    EXPECT_THROW(form.Play_Click(), std::runtime_error);
    // Both values are written before the navigation; a handler that navigated first would leave
    // them unset.
    EXPECT_EQ(rig.Label1.caption(), status::loading_yours);
    EXPECT_EQ(rig.Text3.value, "http://start.test");
}

TEST(Handlers, AFailedNavigationInsideTheWalkSkipsOnlyTheSelection)
{
    Form1Rig rig;
    ThrowingBrowser browser;
    Form1 form{{rig.Text1, rig.Text2, rig.Text3, rig.List1, rig.List2, rig.Label1},
               {browser, rig.Inet1, pcre2_matcher_factory(), rig.random, rig.sleeper}};
    rig.Text1.value = R"(<a href="http://a.test">)";
    rig.random.draws = {0.0F};
    // Called without an expected exception: unlike in Play_Click, the failed navigation must not
    // escape here. The one link is still written to Text2, and the caption still moves on to
    // redirecting.
    form.WebBrowser1_DocumentComplete("http://page.test");
    EXPECT_EQ(rig.Text2.value, "http://a.test");
    EXPECT_EQ(rig.Label1.caption(), status::redirecting);
}

} // namespace
} // namespace wendaro::testing
