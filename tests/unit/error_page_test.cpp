#include "platform/loads/error_page.h"
#include "platform/text/readable_text.h"

#include "walk/utf8.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace wendaro::testing {
namespace {

const FailureReason reasons[] = {
    FailureReason::host_not_found,
    FailureReason::refused,
    FailureReason::unreachable,
    FailureReason::untrusted_certificate,
    FailureReason::too_many_redirects,
    FailureReason::connection_lost,
    FailureReason::no_answer,
    FailureReason::stopped_by_page,
    FailureReason::download,
    FailureReason::no_content,
    FailureReason::cannot_open,
    FailureReason::private_network,
    FailureReason::other,
};

// Each reason says its own, and the page says it with the address.
TEST(ErrorPage, NamesTheReasonInWordsOfItsOwnAndTheAddress)
{
    std::set<std::string> texts;
    for (const FailureReason reason : reasons) {
        const std::string text = failure_text(reason);
        SCOPED_TRACE(text);
        EXPECT_TRUE(texts.insert(text).second);
        const std::string page = error_page("http://example.invalid/a", reason);
        EXPECT_NE(page.find("<h1>" + text + "</h1>"), std::string::npos);
        EXPECT_NE(page.find(">http://example.invalid/a<"), std::string::npos);
    }
    EXPECT_EQ(failure_text(FailureReason::host_not_found), "The host name could not be found.");
    EXPECT_EQ(failure_text(FailureReason::no_answer), "No answer came within 60 seconds.");
    EXPECT_EQ(failure_text(FailureReason::private_network),
              "Wendaro does not follow a link from the web into your own network.");
}

// Whatever the address holds stays text: it opens no element, ends no
// attribute and runs nothing; and the page forbids scripts and loads of its
// own, and follows the desktop's light or dark colours.
TEST(ErrorPage, ShowsAHostileAddressAsTextOnAPageThatRunsAndLoadsNothing)
{
    const std::string page = error_page(
        "http://h.invalid/\"'><script>alert(1)</script><img src=x onerror=alert(2)>&amp;", FailureReason::refused);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<img"), std::string::npos);
    EXPECT_NE(page.find("http://h.invalid/&quot;&#39;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&lt;img src=x "
                        "onerror=alert(2)&gt;&amp;amp;"),
              std::string::npos);
    EXPECT_NE(page.find("content=\"default-src 'none'; style-src 'unsafe-inline'\""), std::string::npos);
    EXPECT_NE(page.find("color-scheme: light dark"), std::string::npos);
}

// What a person reads of a megabyte, cut between two characters; a byte
// that is no UTF-8 shows as the replacement character.
TEST(ErrorPage, ShowsTheStartOfAVeryLongAddressInWholeCharacters)
{
    std::string address = "http://h.invalid/";
    while (address.size() < (1 << 20))
        address += "\u00e9";
    const std::string page = error_page(address, FailureReason::other);
    EXPECT_LT(page.size(), 8000U);
    EXPECT_TRUE(is_valid_utf8(page));
    const std::string shown = address.substr(0, 17 + 2 * (readable_characters - 17));
    EXPECT_NE(page.find(">" + shown + "\u2026<"), std::string::npos);
    const std::string whole = "http://h.invalid/" + std::string(readable_characters - 17, 'a');
    EXPECT_NE(error_page(whole, FailureReason::other).find(">" + whole + "<"), std::string::npos);
    EXPECT_NE(error_page("http://h.invalid/\xff", FailureReason::other).find(">http://h.invalid/\ufffd<"),
              std::string::npos);
}

} // namespace
} // namespace wendaro::testing
