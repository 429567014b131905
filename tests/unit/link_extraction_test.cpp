/*
 * Runs whole pages through the form and compares the links that end up in its lists with those
 * expected. Each page goes in by way of the fake transfer control and a page completion, so the
 * tests cover the path from fetched text to list entries and not the pattern alone.
 */
#include "tests/doubles/memory_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

// Stores the page under the address the browser reports, completes it and returns the links found.
// Both lists must hold the same entries, so the cases need to compare only one.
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
    // Most misses differ from the plain anchor in one detail, such as letter case, spacing or the
    // kind of quote. An address starts with http and runs to the next double quote: a bare http is
    // enough, and a > or a line feed inside it is kept. A carriage return in place of the space
    // after the tag name is a miss.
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
    // The second anchor has no closing quote, so it adds nothing, not even a partial address, and
    // the link found before it stays.
    EXPECT_EQ(links_of(R"(<a href="http://first.test">x<a href="http://unclosed.test>y)"),
              std::vector<std::string>{"http://first.test"});
    EXPECT_EQ(links_of(R"(<a href="http://unclosed.test>y)"), std::vector<std::string>{});
}

} // namespace
} // namespace wendaro::testing
