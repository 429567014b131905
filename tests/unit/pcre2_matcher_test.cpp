/*
 * Checks a matcher that takes shared text and returns matches pointing into it. A pattern has to
 * be set before execute: a missing pattern, one that does not compile and a null text each end in
 * MatcherError. The global flag decides between the first match and all of them. The match list
 * and a single match taken from it each hold a share of the text, so either can outlive the
 * caller's own pointer.
 */
#include "platform/regex/pcre2_matcher.h"
#include "walk/walk_step.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro {
namespace {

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
    // Taken before the move below empties page, so that addresses can still be compared
    // afterwards.
    const std::string* const held = page.get();
    std::optional<MatchList> matches = matcher.execute(std::move(page));
    const Match second = matches->match(1);
    EXPECT_EQ(second.source.get(), held) << "a share of the text, not a copy";
    // The two bytes "x " come before the first link, so its text starts at offset 2 of the same
    // string.
    EXPECT_EQ((*matches)[0].data(), held->data() + 2);
    // With the list gone, second has to keep the text alive through its own share.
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
    // The 25 bytes around the run are 23 for the opening up to the slash and 2 for the closing
    // quote and bracket.
    EXPECT_EQ(matcher.execute(share(R"(<a href="http://a.test/)" + run + "\">")).match(0).text.size(), 30'000U + 25U);
    EXPECT_TRUE(matcher.execute(share(R"(<a href="httpx)" + run)).empty());

    std::string large;
    const std::string line = "<p>filler text</p> <a href=\"http://a.test/page\">a</a>\n";
    while (large.size() < 10'000'000)
        large += line;
    // Each line holds one opening link tag, so the count of matches is the count of lines.
    EXPECT_EQ(matcher.execute(share(large)).size(), large.size() / line.size());
}

} // namespace
} // namespace wendaro
