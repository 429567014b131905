#include "platform/regex/pcre2_matcher.h"
#include "walk/walk_step.h"

#include <gtest/gtest.h>

#include <string>

namespace wendaro {
namespace {

TEST(Pcre2Matcher, IsGlobalOnlyWhenAskedAndFailsWithoutAPattern)
{
    Pcre2Matcher matcher;
    EXPECT_THROW((void)matcher.execute("text"), MatcherError);
    EXPECT_THROW(matcher.set_pattern("(unclosed"), MatcherError);
    matcher.set_pattern(link_pattern);
    const std::string page = R"(<a href="http://1.test"> <a href="http://2.test">)";
    EXPECT_EQ(matcher.execute(page).size(), 1U);
    matcher.set_global(true);
    EXPECT_EQ(matcher.execute(page), (MatchList{R"(<a href="http://1.test">)", R"(<a href="http://2.test">)"}));
}

TEST(Pcre2Matcher, LongRunsAndLargePagesDoNotCrash)
{
    Pcre2Matcher matcher;
    matcher.set_pattern(link_pattern);
    matcher.set_global(true);
    const std::string run(30'000, 'x');
    EXPECT_EQ(matcher.execute(R"(<a href="http://a.test/)" + run + "\">").at(0).size(), 30'000U + 25U);
    EXPECT_TRUE(matcher.execute(R"(<a href="httpx)" + run).empty());

    std::string large;
    const std::string line = "<p>filler text</p> <a href=\"http://a.test/page\">a</a>\n";
    while (large.size() < 10'000'000)
        large += line;
    EXPECT_EQ(matcher.execute(large).size(), large.size() / line.size());
}

} // namespace
} // namespace wendaro
