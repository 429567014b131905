// What the web throws at the walk, one table of cases: each hostile page or
// server stands behind the only link of a first page, and the step that
// fetches it must end in time with the controls holding what the walk gives.
// A fetch that fails leaves the first page in Text1, which is extracted again.
#include "platform/fetch/curl_transfer.h"
#include "tests/doubles/memory_controls.h"
#include "tests/doubles/utf8_check.h"
#include "tests/hostile/hostile_pages.h"
#include "tests/support/loopback_site.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/pages.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;
using HostileRig = BasicForm1Rig<CurlTransfer, ScriptedRandom>;

// The limits are short because several rows stall until a time-out ends them. The test calls this
// again for its own bound, so the limit the rig runs with and the limit it is checked against stay
// the same.
TransferSettings shortened()
{
    TransferSettings settings;
    settings.request_timeout = 4s;
    settings.connect_timeout = 2s;
    return settings;
}

// Where the hostile address points.
enum class Where { raw_server, refused_port, self_signed_site };

// What the step gives: a failed fetch, or this text with these links.
struct Fetched {
    // The page after decoding, so UTF-8 whatever bytes the server sent.
    std::string text;
    // In page order, without the hostile address itself, which the test puts in front.
    Entries links;
};

// One row of the table. serve answers on the raw server and may be null only where the hostile
// address points elsewhere. outcome is a function rather than a value, so that the huge pages are
// built when their row runs and not when the table is initialised.
struct HostileCase {
    const char* name;
    Where where;
    std::function<void(Connection&)> serve;
    std::function<std::optional<Fetched>()> outcome;
};

// The name alone, in test names and failure messages.
void PrintTo(const HostileCase& row, std::ostream* out)
{
    *out << row.name;
}

// The outcome shared by the rows whose fetch must fail: an empty optional sends the test into the
// branch where Text1 still holds the start page.
std::optional<Fetched> fails()
{
    return std::nullopt;
}

// Built on first use and kept, so the handler that serves it and the outcome that expects it read
// the same string.
const std::string& hundred_thousand_links_page()
{
    static const std::string page = anchors(numbered("http://127.0.0.1/many/", 100'000));
    return page;
}

// 30,000,000 bytes, under the 32 MiB cap, on one line, with a link at its end.
const std::string& thirty_megabyte_line()
{
    // The filler is shortened by the length of the link, which keeps the total exact. As the link
    // comes last, it is found only when the whole line is scanned.
    static const std::string page = [] {
        const std::string link = R"(<a href="http://127.0.0.1/far">far</a>)";
        return std::string(30'000'000 - link.size(), 'w') + link;
    }();
    return page;
}

// 40,000,000 spaces exceed the cap of 33,554,432 bytes. The link stands at the very start, so a
// body cut off at the cap and taken for a page would show up as a listed link.
const std::string& forty_megabyte_page()
{
    static const std::string page = anchors({"http://127.0.0.1/big"}) + std::string(40'000'000, ' ');
    return page;
}

// The second tag has neither a closing quote nor a bracket in the 1,048,576 letters that follow,
// so only the first link counts.
const std::string& unclosed_run_page()
{
    static const std::string page =
        R"(<a href="http://127.0.0.1/before">b</a><a href="http://127.0.0.1/run )" + std::string(1 << 20, 'r');
    return page;
}

// 1,048,576 zeros times 1024 make the 1,073,741,824 bytes.
const std::string& gzip_bomb()
{
    // A gibibyte of zeros.
    static const std::string bomb = gzip(std::string(std::size_t{1} << 20, '\0'), 1024);
    return bomb;
}

// "http://127.0.0.1/caf\xe9" and so on: not UTF-8, so read as windows-1252.
constexpr std::string_view latin_page = "<a href=\"http://127.0.0.1/caf\xe9\">caf\xe9 \x80 \xff</a>";
// In windows-1252 the byte E9 is e acute, 80 the euro sign and FF y with diaeresis. The address is
// decoded together with the text around it.
constexpr std::string_view latin_text = "<a href=\"http://127.0.0.1/caf\u00e9\">caf\u00e9 \u20ac \u00ff</a>";
// C3 opens a two-byte sequence that the quote breaks off, FF and FE occur nowhere in UTF-8, and ED
// A0 80 would encode a surrogate.
constexpr std::string_view bad_utf8_page = "<a href=\"http://127.0.0.1/a\xc3\">\xff\xfe\xed\xa0\x80</a>";
// One replacement character stands for each bad byte: one for C3 in the address, then five for FF,
// FE, ED, A0 and 80.
constexpr std::string_view bad_utf8_text = "<a href=\"http://127.0.0.1/a\ufffd\">\ufffd\ufffd\ufffd\ufffd\ufffd</a>";
// The sv suffix takes the length from the literal; a view made from a plain pointer would end at
// the first NUL.
constexpr std::string_view nul_page = "<a href=\"http://127.0.0.1/n\0ul\">\0</a>"sv;
constexpr std::string_view nul_text = "<a href=\"http://127.0.0.1/n\ufffdul\">\ufffd</a>";
// Both the source of the UTF-16 body and the text expected back, so the decoding must return
// exactly these bytes.
constexpr std::string_view utf16_text = "<a href=\"http://127.0.0.1/sixteen\">\u00e9</a>";

// Each value begins with the letters http, and that is enough to be listed: the line break and the
// spaces stay as they are, and the last two are expected although they are no web addresses.
constexpr std::string_view odd_addresses_page = "<a href=\"http://127.0.0.1/line\nbreak\">1</a>"
                                                "<a href=\"http://127.0.0.1/with spaces /x\">2</a>"
                                                "<a href=\"httpjavascript:alert(1)\">3</a>"
                                                "<a href=\"http:javascript:alert(1)\">4</a>";

const HostileCase hostile_cases[] = {
    {"HundredThousandLinks", Where::raw_server, [](Connection& c) { serve_page(c, hundred_thousand_links_page()); },
     [] {
         return std::optional<Fetched>({hundred_thousand_links_page(), numbered("http://127.0.0.1/many/", 100'000)});
     }},
    {"ThirtyMegabytesOnOneLine", Where::raw_server, [](Connection& c) { serve_page(c, thirty_megabyte_line()); },
     [] { return std::optional<Fetched>({thirty_megabyte_line(), {"http://127.0.0.1/far"}}); }},
    {"FortyMegabytesOverTheCap", Where::raw_server, [](Connection& c) { serve_page(c, forty_megabyte_page()); }, fails},
    {"UnclosedMegabyteTag", Where::raw_server, [](Connection& c) { serve_page(c, unclosed_run_page()); },
     [] { return std::optional<Fetched>({unclosed_run_page(), {"http://127.0.0.1/before"}}); }},
    {"InvalidUtf8ReadAsWindows1252", Where::raw_server, [](Connection& c) { serve_page(c, latin_page); },
     [] { return std::optional<Fetched>({std::string(latin_text), {"http://127.0.0.1/caf\u00e9"}}); }},
    {"InvalidUtf8DeclaredUtf8", Where::raw_server,
     [](Connection& c) { serve_page(c, bad_utf8_page, "text/html; charset=utf-8"); },
     [] { return std::optional<Fetched>({std::string(bad_utf8_text), {"http://127.0.0.1/a\ufffd"}}); }},
    {"NulBytes", Where::raw_server, [](Connection& c) { serve_page(c, nul_page); },
     [] { return std::optional<Fetched>({std::string(nul_text), {"http://127.0.0.1/n\ufffdul"}}); }},
    {"Utf16WithByteOrderMark", Where::raw_server, [](Connection& c) { serve_page(c, utf16le_with_bom(utf16_text)); },
     [] { return std::optional<Fetched>({std::string(utf16_text), {"http://127.0.0.1/sixteen"}}); }},
    {"AddressesWithBreaksSpacesAndScript", Where::raw_server, [](Connection& c) { serve_page(c, odd_addresses_page); },
     [] {
         return std::optional<Fetched>({std::string(odd_addresses_page),
                                        {"http://127.0.0.1/line\nbreak", "http://127.0.0.1/with spaces /x",
                                         "httpjavascript:alert(1)", "http:javascript:alert(1)"}});
     }},
    {"ChunkedBodyThatNeverEnds", Where::raw_server, serve_chunks_forever, fails},
    {"OneByteASecond", Where::raw_server, serve_one_byte_a_second, fails},
    {"GzipBomb", Where::raw_server, [](Connection& c) { serve_gzip(c, gzip_bomb()); }, fails},
    {"RedirectLoop", Where::raw_server, [](Connection& c) { serve_redirect(c, c.path()); }, fails},
    {"RedirectToALocalFile", Where::raw_server, [](Connection& c) { serve_redirect(c, "file:///etc/passwd"); }, fails},
    {"RedirectToFtp", Where::raw_server, [](Connection& c) { serve_redirect(c, "ftp://127.0.0.1/"); }, fails},
    {"ClosedMidBody", Where::raw_server, serve_closed_mid_body, fails},
    {"AcceptsAndNeverAnswers", Where::raw_server, serve_silence, fails},
    {"RefusedConnection", Where::refused_port, nullptr, fails},
    {"SelfSignedCertificate", Where::self_signed_site, nullptr, fails},
};

class HostileMatrix : public ::testing::TestWithParam<HostileCase> {
protected:
    // Filled only by the row that needs a certificate.
    std::optional<LoopbackSite> tls;
    RefusingPort refusing;
    // Must be set before /start is requested, because route builds that page from it.
    std::string hostile;
    HostileRig rig{std::in_place, shortened()};
    // Last, so that it stops before what its handlers use goes.
    RawSocketServer server{[this](Connection& c) { route(c); }};

    // Any path but /start goes to the row's own handler, so a redirect to the same path comes back
    // here and loops.
    void route(Connection& connection)
    {
        if (connection.path() == "/start")
            serve_page(connection, anchors({hostile}));
        else
            GetParam().serve(connection);
    }

    std::string hostile_address()
    {
        switch (GetParam().where) {
        case Where::raw_server:
            return server.url("/hostile");
        case Where::refused_port:
            return refusing.address("/");
        case Where::self_signed_site:
            return self_signed_site();
        }
        return {};
    }

    // A page whose only fault is a certificate that nobody signed.
    std::string self_signed_site()
    {
        tls.emplace(LoopbackSite::Scheme::https);
        // Were the certificate accepted, this page would replace Text1 and its link would reach
        // the lists, and the row would fail.
        tls->page("/", anchors({"http://127.0.0.1/trusted"}));
        return tls->address("/");
    }
};

// Two steps: the first fetches /start and moves the browser to its only link, the second fetches
// that hostile address and is the one measured.
TEST_P(HostileMatrix, TheStepEndsInTimeAndTheWalkGoesOn)
{
    hostile = hostile_address();
    rig.WebBrowser1.current = server.url("/start");
    rig.random.draws = {0.5F};
    rig.complete_page();
    // Without this arrival the second step would not meet the hostile address, and the checks
    // after it would mean nothing.
    ASSERT_EQ(rig.WebBrowser1.current, hostile);
    // A copy, since the next step may replace the text.
    const std::string start_page = rig.Text1.value;

    rig.random.draws = {0.5F};
    // Timed from here so that the first step does not count; with a request time-out of 4 s the
    // bound is 14 s.
    const auto began = std::chrono::steady_clock::now();
    rig.complete_page();
    const auto took = std::chrono::steady_clock::now() - began;

    // A stall, not a speed: the step may take the time-out and a margin.
    EXPECT_LT(took, shortened().request_timeout + 10s);
    const std::optional<Fetched> fetched = GetParam().outcome();
    // The lists keep what the first step found, so its link leads.
    Entries expected{hostile};
    if (fetched) {
        // Compared inside EXPECT_TRUE, so that a mismatch does not print megabytes of page.
        EXPECT_TRUE(rig.Text1.value == fetched->text) << "Text1 is not the decoded page";
        for (const std::string& link : fetched->links)
            if (expected.size() < ListBox::max_entries) expected.push_back(link);
    } else {
        EXPECT_EQ(rig.Text1.value, start_page);
        // The start page is extracted a second time, so its one link is listed twice.
        expected.push_back(hostile);
    }
    EXPECT_TRUE(is_valid_utf8(rig.Text1.value));
    EXPECT_TRUE(rig.List1.entries == expected) << "List1 holds " << rig.List1.entries.size() << " entries";
    EXPECT_TRUE(rig.List2.entries == expected) << "List2 holds " << rig.List2.entries.size() << " entries";
    // A draw of 0.5 picks the middle: index 1 of 2 entries after a failed fetch, index 2 of 5 for
    // the page with four odd addresses.
    const std::string& destination = expected.at(expected.size() / 2);
    // One navigation for each step; the start address was assigned directly and is not counted.
    EXPECT_EQ(rig.WebBrowser1.navigations.size(), 2U);
    EXPECT_EQ(rig.WebBrowser1.current, destination);
    EXPECT_EQ(rig.Text2.value, destination);
    EXPECT_EQ(rig.Label1.caption(), status::redirecting);
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileMatrix, ::testing::ValuesIn(hostile_cases),
                         [](const ::testing::TestParamInfo<HostileCase>& row) { return row.param.name; });

} // namespace
} // namespace wendaro::testing
