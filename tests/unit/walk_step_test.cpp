/*
 * Plays whole steps of the walk against in-memory controls: a completed page is fetched, its links
 * are appended to List1 and List2, and one entry of List1 is picked and navigated to. List2 keeps
 * the history, from which List1 is refilled when a page has no links. Random draws are scripted,
 * so each pick can be worked out as the draw times the number of entries, cut to a whole index.
 * State carries over from one completed page to the next, so the order of the calls in a test
 * matters.
 */
#include "tests/doubles/memory_controls.h"
#include "tests/support/pages.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

class WalkStepTest : public ::testing::Test {
protected:
    Form1Rig rig;

    void serve(const std::string& address, const std::string& page) { rig.Inet1.pages[address] = page; }

    // The browser shows address, and reports it complete.
    void complete(const std::string& address, std::deque<float> draws)
    {
        // The location is set before the event, because the step fetches what the browser shows
        // and not the address in the event.
        rig.WebBrowser1.current = address;
        rig.random.draws = std::move(draws);
        rig.complete_page();
        // A draw left over means that the step drew fewer times than the test reckons with, so its
        // other results would rest on the wrong draws.
        EXPECT_TRUE(rig.random.draws.empty()) << "draws left unused";
    }

    // Gives addresses numbered from 0, so that an entry's number is also its index in the list.
    Entries history(int count)
    {
        Entries entries;
        for (int i = 0; i < count; ++i)
            entries.push_back("http://h" + std::to_string(i) + ".test");
        return entries;
    }
};

TEST_F(WalkStepTest, LinksAccumulateAndThePickRangesOverAllOfThem)
{
    serve("http://one.test", anchors({"http://a.test", "http://b.test", "http://c.test"}));
    serve("http://c.test", anchors({"http://d.test", "http://e.test"}));

    // 0.75 of three links is 2.25, which picks index 2, c.test. In the second step 0.99 of five is
    // 4.95, index 4, which only exists because the links of both pages are in the list.
    complete("http://one.test", {0.75F});
    EXPECT_EQ(rig.WebBrowser1.navigations, Entries{"http://c.test"});
    complete("http://c.test", {0.99F});

    const Entries all{"http://a.test", "http://b.test", "http://c.test", "http://d.test", "http://e.test"};
    EXPECT_EQ(rig.List1.entries, all);
    EXPECT_EQ(rig.List2.entries, all);
    EXPECT_EQ(rig.List1.selected, 4);
    EXPECT_EQ(rig.WebBrowser1.navigations.back(), "http://e.test");
    EXPECT_EQ(rig.Text2.value, "http://e.test");
    EXPECT_EQ(rig.Text3.value, "http://e.test");
    EXPECT_EQ(rig.Text1.value, anchors({"http://d.test", "http://e.test"}));
    // One pause of a second for each of the two steps.
    EXPECT_EQ(rig.sleeper.pauses, (std::vector<std::chrono::milliseconds>{1000ms, 1000ms}));
    EXPECT_TRUE(rig.List1.shown);
    EXPECT_FALSE(rig.List2.shown);
}

TEST_F(WalkStepTest, ACompleteStepLeavesTheRedirectionCaptionStanding)
{
    serve("http://one.test", anchors({"http://a.test"}));
    complete("http://one.test", {0.5F});
    // The captions are compared as a whole, so their order counts as well. The last one stays on
    // show after the step.
    EXPECT_EQ(rig.Label1.captions, (Entries{std::string(status::extracting), std::string(status::loading_clicked),
                                            std::string(status::loading_yours), std::string(status::redirecting)}));
    EXPECT_TRUE(rig.Label1.shown);
    EXPECT_EQ(rig.random.reseeds, 1);
}

TEST_F(WalkStepTest, ALinklessPageRefillsFromTheHistoryFromIndexOne)
{
    const Entries ten = history(10);
    serve("http://one.test", anchors(ten));
    serve("http://h0.test", "<p>dead end</p>");
    complete("http://one.test", {0.0F});

    // The first draw sets how far the refill goes: 0.375 copies the entries 1 to 3 and leaves out
    // index 0. The second picks among those three: 0.5 of 3 is 1.5, index 1 of List1, which is
    // ten[2].
    complete("http://h0.test", {0.375F, 0.5F});

    EXPECT_EQ(rig.List1.entries, (Entries{ten[1], ten[2], ten[3]}));
    EXPECT_EQ(rig.List2.entries, ten);
    EXPECT_EQ(rig.WebBrowser1.navigations.back(), ten[2]);
    // The first step leaves four captions, 0 to 3. The second adds extracting at 4 and
    // backtracking at 5.
    EXPECT_EQ(rig.Label1.captions.at(5), status::backtracking);
    EXPECT_EQ(rig.Label1.caption(), status::redirecting);
}

TEST_F(WalkStepTest, ARefillFromAOneEntryHistoryCopiesNothingAndTheWalkRests)
{
    serve("http://one.test", anchors({"http://only.test"}));
    serve("http://only.test", "no links");
    complete("http://one.test", {0.0F});
    const std::size_t navigations = rig.WebBrowser1.navigations.size();

    // Even a draw of 0.99 copies nothing, since the single entry has index 0 and the refill begins
    // at 1. The second draw is still used up by the pick from the empty list, and the step still
    // pauses, which makes two pauses in all.
    complete("http://only.test", {0.99F, 0.5F});

    EXPECT_TRUE(rig.List1.entries.empty());
    EXPECT_EQ(rig.WebBrowser1.navigations.size(), navigations);
    EXPECT_EQ(rig.Text2.value, "http://only.test");
    EXPECT_EQ(rig.Label1.caption(), status::no_luck);
    EXPECT_EQ(rig.sleeper.pauses.size(), 2U);
}

TEST_F(WalkStepTest, ALinklessPageWithAnEmptyHistoryEndsTheJourney)
{
    // An entry left in List1 but not in the history must not keep the walk going: the step clears
    // it.
    rig.List1.entries = {"http://stale.test"};
    serve("http://one.test", "<p>nothing</p>");
    // No draws are scripted and none is needed, because with an empty history the step ends before
    // the pick and its pause.
    complete("http://one.test", {});

    EXPECT_TRUE(rig.List1.entries.empty());
    EXPECT_FALSE(rig.List1.shown);
    EXPECT_EQ(rig.Text1.value, status::end_of_journey);
    EXPECT_EQ(rig.Text2.value, "http://start.test");
    EXPECT_EQ(rig.Label1.captions, (Entries{std::string(status::extracting), std::string(status::backtracking),
                                            std::string(status::no_luck)}));
    EXPECT_TRUE(rig.sleeper.pauses.empty());
    EXPECT_TRUE(rig.WebBrowser1.navigations.empty());
}

TEST_F(WalkStepTest, AFailedFetchExtractsThePreviousTextAgain)
{
    serve("http://one.test", anchors({"http://a.test", "http://dead.test"}));
    complete("http://one.test", {0.9F});

    // No page is served under this address, so the fetch fails and Text1 keeps the source of the
    // page before. Its two links are extracted once more, and the lists take them in again without
    // dropping duplicates.
    complete("http://dead.test", {0.0F});

    EXPECT_EQ(rig.Text1.value, anchors({"http://a.test", "http://dead.test"}));
    const Entries twice{"http://a.test", "http://dead.test", "http://a.test", "http://dead.test"};
    EXPECT_EQ(rig.List1.entries, twice);
    EXPECT_EQ(rig.List2.entries, twice);
    EXPECT_EQ(rig.Inet1.fetched.back(), "http://dead.test");
}

TEST_F(WalkStepTest, TheStepFetchesTheBrowsersLocationNotTheReportedAddress)
{
    serve("http://frameset.test", anchors({"http://a.test"}));
    rig.WebBrowser1.current = "http://frameset.test";
    rig.random.draws = {0.0F};
    // The event is raised directly, with an address other than the browser's, as happens when a
    // frame within a page completes.
    rig.form.WebBrowser1_DocumentComplete("http://frame.test");
    EXPECT_EQ(rig.Inet1.fetched, Entries{"http://frameset.test"});
}

TEST_F(WalkStepTest, TheEmptyAddressAndTheBlankPageStartNoStep)
{
    for (const std::string address : {"", "about:blank"}) {
        SCOPED_TRACE(address);
        rig.form.WebBrowser1_DocumentComplete(address);
        EXPECT_TRUE(rig.Inet1.fetched.empty());
        EXPECT_TRUE(rig.Label1.captions.empty());
        EXPECT_EQ(rig.Text1.value, "Please choose URL and click on Play!\r\n");
    }
    // Both events reseed the generator although neither starts a step.
    EXPECT_EQ(rig.random.reseeds, 2);
}

TEST_F(WalkStepTest, AFailingAppendIsSkippedAndTheStepGoesOn)
{
    serve("http://one.test", anchors({"http://a.test", "http://b.test"}));
    // Only the history refuses the link. List1 still receives both, and the pick, 0.5 of 2, takes
    // index 1.
    rig.List2.fail_appends = true;
    complete("http://one.test", {0.5F});
    EXPECT_EQ(rig.List1.entries, (Entries{"http://a.test", "http://b.test"}));
    EXPECT_TRUE(rig.List2.entries.empty());
    EXPECT_EQ(rig.Text2.value, "http://b.test");
}

TEST_F(WalkStepTest, FullListsRefuseFurtherLinksAndTheWalkGoesOn)
{
    // Both lists start with as many entries as they can hold, so the one new link finds no room.
    const Entries many = history(32'767);
    rig.List1.entries = many;
    rig.List2.entries = many;
    serve("http://one.test", anchors({"http://more.test"}));

    // This is the largest float below 1. Times 32,767 it still stays below that number, so the
    // pick is the last index, 32,766, and not one past the end.
    complete("http://one.test", {0.99999994F});

    EXPECT_EQ(rig.List1.entries.size(), ListBox::max_entries);
    EXPECT_EQ(rig.List2.entries.size(), ListBox::max_entries);
    EXPECT_EQ(rig.List1.selected, 32'766);
    EXPECT_EQ(rig.WebBrowser1.navigations.back(), many.back());
}

TEST_F(WalkStepTest, AFailingLocationIsSkippedLikeAFailedFetch)
{
    // Without a location nothing is fetched, and with no links and no history the step ends the
    // journey.
    rig.WebBrowser1.fail_location = true;
    rig.form.WebBrowser1_DocumentComplete("http://one.test");
    EXPECT_TRUE(rig.Inet1.fetched.empty());
    EXPECT_EQ(rig.Text1.value, status::end_of_journey);
}

TEST_F(WalkStepTest, AnEmptyPickWhoseDrawFailsStillSaysNoLuck)
{
    // The quote after href is never closed, so no address reaches List1. No draw is scripted, so
    // the pick fails, and the step must still end with the no-luck caption and leave Text2 alone.
    serve("http://one.test", R"(<a href="http://unclosed.test>)");
    complete("http://one.test", {});

    EXPECT_TRUE(rig.List1.entries.empty());
    EXPECT_TRUE(rig.WebBrowser1.navigations.empty());
    EXPECT_EQ(rig.Text2.value, "http://start.test");
    EXPECT_EQ(rig.Label1.caption(), status::no_luck);
}

// The real matcher, or one that cannot run when told.
class FailingMatcher final : public Matcher {
public:
    explicit FailingMatcher(const bool& failing) : m_failing(failing) {}
    void set_pattern(std::string_view pattern) override { m_matcher.set_pattern(pattern); }
    void set_global(bool global) override { m_matcher.set_global(global); }
    MatchList execute(SharedText text) const override
    {
        // The flag is looked at on each call, so a matcher can begin to fail after it was made.
        if (m_failing) throw MatcherError("test: the matcher cannot run");
        return m_matcher.execute(std::move(text));
    }

private:
    // Held by reference so that the test can switch it later; the flag must therefore outlive the
    // matcher.
    const bool& m_failing;
    Pcre2Matcher m_matcher;
};

// A step whose matcher cannot run goes into the enumeration with the match
// that the step before left, which lies in the page that step fetched,
// since replaced in Text1.
TEST(WalkStepOverTwoPages, AStepThatCannotMatchAppendsTheMatchLeftByTheStepBefore)
{
    MemoryTextBox Text1;
    MemoryTextBox Text2;
    MemoryListBox List1;
    MemoryListBox List2;
    MemoryLabel Label1;
    FakeBrowser browser;
    ScriptedTransfer Inet1;
    ScriptedRandom random;
    RecordingSleeper sleeper;
    // Declared before walk, whose factory captures it by reference and passes it to each matcher
    // it makes.
    bool failing = false;
    WalkStep walk({Text1, Text2, List1, List2, Label1},
                  {browser, Inet1, [&failing] { return std::make_unique<FailingMatcher>(failing); }, random, sleeper});
    Inet1.pages["http://one.test"] = anchors({"http://a.test", "http://b.test"});
    Inet1.pages["http://two.test"] = anchors({"http://c.test"});
    for (const char* page : {"http://one.test", "http://two.test"}) {
        browser.current = page;
        random.draws = {0.0F};
        walk.WebBrowser1_DocumentComplete(page);
        // Set after the first step, so that step matches normally and only the second cannot.
        failing = true;
    }
    EXPECT_EQ(Text1.value, anchors({"http://c.test"}));
    // The match left over is b.test, the last one of the first page, and it is appended a second
    // time. The c.test link of the second page never gets in, though Text1 already shows that
    // page.
    EXPECT_EQ(List2.entries, (Entries{"http://a.test", "http://b.test", "http://b.test"}));
    EXPECT_EQ(List1.entries, List2.entries);
    // The draw of 0.0 picks index 0 in both steps, which is a.test each time.
    EXPECT_EQ(Text2.value, "http://a.test");
}

} // namespace
} // namespace wendaro::testing
