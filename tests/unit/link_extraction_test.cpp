#include "tests/doubles/memory_controls.h"
#include "walk/walk_step.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro::testing {
namespace {

std::vector<std::string> links_of(const std::string& page)
{
    Form1Rig rig;
    rig.WebBrowser1.current = "http://page.test";
    rig.Inet1.pages[rig.WebBrowser1.current] = page;
    rig.random.draws = {0.0F};
    rig.complete_page();
    EXPECT_EQ(rig.List1.entries, rig.List2.entries);
    return rig.List2.entries;
}

TEST(LinkExtraction, TakesExactlyTheAnchorsThatQuoteAnHttpAddress)
{
    struct Case {
        std::string name;
        std::string page;
        std::vector<std::string> links;
    } cases[] = {
        {"plain", R"(<a href="http://a.test/">A</a>)", {"http://a.test/"}},
        {"https", R"(<a href="https://a.test">)", {"https://a.test"}},
        {"upper-case tag", R"(<A HREF="http://a.test">)", {}},
        {"upper-case attribute", R"(<a HREF="http://a.test">)", {}},
        {"upper-case scheme", R"(<a href="HTTP://a.test">)", {}},
        {"two spaces", R"(<a  href="http://a.test">)", {}},
        {"attribute before href", R"(<a class="x" href="http://a.test">)", {}},
        {"single quotes", R"(<a href='http://a.test'>)", {}},
        {"spaces around equals", R"(<a href = "http://a.test">)", {}},
        {"relative", R"(<a href="/local/page.html">)", {}},
        {"http then space", R"(<a href="http ://a.test">)", {}},
        {"http then vertical tab", "<a href=\"http\v//a.test\">", {}},
        {"http then quote", R"(<a href="http" title="t">)", {"http"}},
        {"further attributes", R"(<a href="http://a.test" class="c" title="t">)", {"http://a.test"}},
        {"> right after http", R"(<a href="http>x" y>)", {"http>x"}},
        {"over several lines",
         "<a\rhref=\"http://no.test\">\n<a href=\"http://a.test/\npath\"\ntitle=\"t\">",
         {"http://a.test/\npath"}},
        {"duplicates in order",
         R"(<a href="http://b.test">1 <a href="http://a.test">2 <a href="http://b.test">3)",
         {"http://b.test", "http://a.test", "http://b.test"}},
        {"entities kept", R"(<a href="http://a.test/?x=1&amp;y=2">)", {"http://a.test/?x=1&amp;y=2"}},
        {"no match", "<p>no links at all</p>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(links_of(c.page), c.links);
    }
}

TEST(LinkExtraction, AnUnclosedAddressAppendsNothing)
{
    EXPECT_EQ(links_of(R"(<a href="http://first.test">x<a href="http://unclosed.test>y)"),
              std::vector<std::string>{"http://first.test"});
    EXPECT_EQ(links_of(R"(<a href="http://unclosed.test>y)"), std::vector<std::string>{});
}

std::vector<std::string_view> texts_of(const MatchList& matches)
{
    std::vector<std::string_view> texts;
    for (std::size_t i = 0; i < matches.size(); ++i)
        texts.push_back(matches[i]);
    return texts;
}

TEST(Pcre2Matcher, IsGlobalOnlyWhenAskedAndFailsWithoutAPattern)
{
    Pcre2Matcher matcher;
    EXPECT_THROW((void)matcher.execute(share("text")), MatcherError);
    EXPECT_THROW(matcher.set_pattern("(unclosed"), MatcherError);
    matcher.set_pattern(link_pattern);
    const SharedText page = share(R"(<a href="http://1.test"> <a href="http://2.test">)");
    EXPECT_EQ(matcher.execute(page).size(), 1U);
    matcher.set_global(true);
    EXPECT_EQ(texts_of(matcher.execute(page)),
              (std::vector<std::string_view>{R"(<a href="http://1.test">)", R"(<a href="http://2.test">)"}));
}

// The matches point into the text they were found in, which they keep
// alive: the text box that held it may have moved on to another page.
TEST(Pcre2Matcher, MatchesKeepTheirTextAfterItsOtherHoldersLetItGo)
{
    Pcre2Matcher matcher;
    matcher.set_pattern(link_pattern);
    matcher.set_global(true);
    SharedText page = share(R"(x <a href="http://1.test"> y <a href="http://2.test">)");
    const std::string* const held = page.get();
    std::optional<MatchList> matches = matcher.execute(std::move(page));
    const Match second = matches->match(1);
    EXPECT_EQ(second.source.get(), held) << "a share of the text, not a copy";
    EXPECT_EQ((*matches)[0].data(), held->data() + 2);
    matches.reset();
    EXPECT_EQ(second.text, R"(<a href="http://2.test">)");
    EXPECT_THROW((void)matcher.execute(share("no link")).match(0), std::out_of_range);
    EXPECT_THROW((void)matcher.execute(nullptr), MatcherError);
}

TEST(Pcre2Matcher, LongRunsAndLargePagesDoNotCrash)
{
    Pcre2Matcher matcher;
    matcher.set_pattern(link_pattern);
    matcher.set_global(true);
    const std::string run(30'000, 'x');
    EXPECT_EQ(matcher.execute(share(R"(<a href="http://a.test/)" + run + "\">")).match(0).text.size(), 30'000U + 25U);
    EXPECT_TRUE(matcher.execute(share(R"(<a href="httpx)" + run)).empty());

    std::string large;
    const std::string line = "<p>filler text</p> <a href=\"http://a.test/page\">a</a>\n";
    while (large.size() < 10'000'000)
        large += line;
    EXPECT_EQ(matcher.execute(share(large)).size(), large.size() / line.size());
}

} // namespace
} // namespace wendaro::testing
