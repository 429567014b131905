// Loads that never end and loads that fail, in the real window and the real
// WebKit. The hostile address is the newest link of the first page; the walk
// goes there, and must go on past it with one step for it: 60 s after a load
// that never ends began, before then after one that failed. A load that
// failed before its page came shows why, and for which address.
#include "app/source_view/source_view.h"
#include "app/window/form1_window.h"
#include "platform/loads/error_page.h"
#include "platform/webkit/frame_reporter.h"
#include "platform/webkit/webkit_browser.h"
#include "tests/display/page_script.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/support/loopback_site.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/main_loop.h"
#include "tests/support/raw_socket_server.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A short pause that keeps when each began and ended.
class TimedSleeper final : public Sleeper {
public:
    struct Pause {
        Clock::time_point begun;
        Clock::time_point ended;
    };

    void sleep(std::chrono::milliseconds) override
    {
        const Clock::time_point begun = Clock::now();
        std::this_thread::sleep_for(150ms);
        const std::lock_guard lock(m_mutex);
        m_pauses.push_back({begun, Clock::now()});
    }

    std::vector<Pause> pauses() const
    {
        const std::lock_guard lock(m_mutex);
        return m_pauses;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Pause> m_pauses;
};

// Picks the newest candidate, then the oldest.
class NewestThenOldest final : public RandomSource {
public:
    void reseed() override {}
    float draw() override { return m_draws++ == 0 ? 0.999F : 0.0F; }

private:
    int m_draws = 0;
};

bool by_browser(const Connection& connection)
{
    return connection.user_agent().find("AppleWebKit") != std::string::npos;
}

// A page's start, long enough for the browser to parse and show at once.
std::string opening(std::string_view name)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<p>page " + std::string(name) + "</p>" +
           std::string(2048, ' ');
}

// Sends a space a second until the client goes.
void drip(Connection& connection)
{
    while (connection.linger(1s) && connection.send(" ")) {
    }
}

// What the raw server does to the browser at each path. The transfer, which
// has its own time-out and tests of its own, gets the page fetched at once:
// the step after the load then takes no longer than the browser does.
void misbehave(Connection& connection, std::string_view fetched)
{
    const std::string& path = connection.path();
    if (path == "/reset") return connection.reset();
    if (!by_browser(connection)) return respond(connection, "200 OK", "Content-Type: text/html\r\n", fetched);
    if (path == "/silent") {
        while (connection.linger(1s)) {
        }
    } else if (path == "/dripping") {
        if (connection.send(opening(path))) drip(connection);
    } else if (path == "/stopping") {
        if (connection.send(opening(path) + "<script>setTimeout(() => window.stop(), 100);</script>")) drip(connection);
    } else if (path == "/loop") {
        respond(connection, "302 Found", "Location: /loop\r\n", "");
    } else if (path == "/download") {
        respond(connection, "200 OK", "Content-Type: application/octet-stream\r\n", "\x01\x02 bytes");
    } else if (path == "/empty") {
        respond(connection, "204 No Content", "", "");
    }
}

struct Servers {
    Servers()
    {
        site.endless("/next");
        site.endless("/never");
        site.page("/image-never-comes", "<p>page /image-never-comes</p><img src=\"/never\">" + fetched);
        secure.page("/untrusted", "<p>page /untrusted</p>");
    }

    LoopbackSite site;
    // What the transfer gets of a hostile page: a link on.
    const std::string fetched = "<a href=\"" + site.address("/next") + "\">next</a>";
    LoopbackSite secure{LoopbackSite::Scheme::https};
    RawSocketServer raw{[this](Connection& connection) { misbehave(connection, fetched); }};
    RefusingPort refusing;
};

struct Row {
    std::string_view name;
    std::function<std::string(const Servers&)> hostile;
    bool never_ends; // else it fails, or the page stops it
    // What the pane says of the hostile load; none: it shows the hostile
    // page's own document, as far as it came.
    std::optional<FailureReason> reason;
    std::string_view first_page_script = "";
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

const Row rows[] = {
    {"AServerThatNeverAnswers", [](const Servers& servers) { return servers.raw.url("/silent"); }, true,
     FailureReason::no_answer},
    {"ABodyThatNeverEnds", [](const Servers& servers) { return servers.raw.url("/dripping"); }, true, {}},
    {"AnImageThatNeverComes",
     [](const Servers& servers) { return servers.site.address("/image-never-comes"); },
     true,
     {}},
    {"ARefusedPort", [](const Servers& servers) { return servers.refusing.address("/refused"); }, false,
     FailureReason::refused},
    // Nothing listens there either, and the browser will not even try it.
    {"APortTheBrowserBlocks", [](const Servers&) { return std::string("http://127.0.0.1:1/blocked"); }, false,
     FailureReason::cannot_open},
    {"AResetConnection", [](const Servers& servers) { return servers.raw.url("/reset"); }, false,
     FailureReason::connection_lost},
    {"AHostNameThatDoesNotResolve", [](const Servers&) { return std::string("http://nowhere.invalid/"); }, false,
     FailureReason::host_not_found},
    {"AnUntrustedCertificate", [](const Servers& servers) { return servers.secure.address("/untrusted"); }, false,
     FailureReason::untrusted_certificate},
    {"APageThatStopsItselfDuringItsBody",
     [](const Servers& servers) { return servers.raw.url("/stopping"); },
     false,
     {}},
    {"ARedirectLoop", [](const Servers& servers) { return servers.raw.url("/loop"); }, false,
     FailureReason::too_many_redirects},
    {"ADownload", [](const Servers& servers) { return servers.raw.url("/download"); }, false, FailureReason::download},
    {"AnAnswerWithoutContent", [](const Servers& servers) { return servers.raw.url("/empty"); }, false,
     FailureReason::no_content},
    {"AnAddressTheBrowserCannotOpen", [](const Servers&) { return std::string("http:javascript:alert(1)"); }, false,
     FailureReason::cannot_open},
    // The first page stops every load that would leave it.
    {"APageThatStopsTheLoadOfItsLink", [](const Servers& servers) { return servers.raw.url("/silent"); }, false,
     FailureReason::stopped_by_page, "<script>setInterval(() => window.stop(), 50);</script>"},
};

// What script gives, run in the program's own world of the page the view
// shows: what the page's scripts can neither see nor change.
std::string evaluated(Gtk::Widget& view, std::string_view script)
{
    return script_result(view, script, program_world);
}

std::string text_shown(Gtk::Widget& view)
{
    return evaluated(view, "document.body ? document.body.innerText : ''");
}

class FailingLoadsTest : public ::testing::TestWithParam<Row> {
protected:
    FailingLoadsTest()
    {
        m_servers.site.page("/start", "<p>page /start</p><a href=\"" + m_servers.site.address("/next") +
                                          "\">next</a><a href=\"" + hostile() + "\">hostile</a>" +
                                          std::string(GetParam().first_page_script));
        m_window->present();
        EXPECT_TRUE(iterate_until([this] { return m_window->get_child()->get_width() > 0; }));
        widget_named<Gtk::Entry>(*m_window, "Text2").set_text(m_servers.site.address("/start"));
        click(widget_named<Gtk::Widget>(*m_window, "Play"));
    }

    std::string hostile() const { return GetParam().hostile(m_servers); }
    bool went_on() const { return m_servers.site.requested("/next", true); }
    std::string pane_text() { return text_shown(widget_named<Gtk::Widget>(*m_window, "WebBrowser1")); }
    std::vector<TimedSleeper::Pause> pauses() const { return m_sleeper.pauses(); }

private:
    Servers m_servers;
    TimedSleeper m_sleeper;
    NewestThenOldest m_random;
    std::unique_ptr<Form1Window> m_window = std::make_unique<Form1Window>(m_sleeper, m_random);
};

// The step on the first page ends its pause and goes to the hostile address;
// the step on what the browser made of it pauses, and goes on to "/next",
// which never comes: the pane still shows the hostile load's end.
TEST_P(FailingLoadsTest, OneStepRunsForTheLoadInTimeTheWalkGoesOnAndThePaneSaysWhy)
{
    ASSERT_TRUE(iterate_until([this] { return went_on(); }, 75s)) << "the walk does not go on";
    const std::vector<TimedSleeper::Pause> steps = pauses();
    ASSERT_EQ(steps.size(), 2U);
    // A load that never ends has its time-out and is then stopped, within
    // the wait above; one that fails is not held until then.
    const auto waited = steps[1].begun - steps[0].ended;
    if (GetParam().never_ends) {
        EXPECT_GE(waited, request_time_out);
    } else {
        EXPECT_LT(waited, request_time_out);
    }
    const std::string shown = pane_text();
    if (const std::optional<FailureReason> reason = GetParam().reason) {
        EXPECT_EQ(shown, failure_text(*reason) + "\n\n" + hostile());
    } else {
        EXPECT_TRUE(shown.starts_with("page /")) << shown;
    }
}

// One test a row, each in a process and under a time limit of its own.
INSTANTIATE_TEST_SUITE_P(Rows, FailingLoadsTest, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// A first start without a network, as a new user makes it: the start
// address's host name does not resolve. The pane says so, and the one step
// ends the journey.
TEST(FailedStartTest, ThePaneSaysThatTheHostNameCouldNotBeFoundWithTheAddress)
{
    TimedSleeper sleeper;
    NewestThenOldest random;
    const auto window = std::make_unique<Form1Window>(sleeper, random);
    window->present();
    ASSERT_TRUE(iterate_until([&] { return window->get_child()->get_width() > 0; }));
    const std::string start = "http://start.invalid/";
    widget_named<Gtk::Entry>(*window, "Text2").set_text(start);
    click(widget_named<Gtk::Widget>(*window, "Play"));
    ASSERT_TRUE(iterate_until(
        [&] { return widget_named<Gtk::Inscription>(*window, "Label1").get_text().raw() == status::no_luck; }));
    EXPECT_EQ(widget_named<SourceView>(*window, "Text1").text(), status::end_of_journey);
    EXPECT_EQ(text_shown(widget_named<Gtk::Widget>(*window, "WebBrowser1")),
              failure_text(FailureReason::host_not_found) + "\n\n" + start);
}

// The page that says why takes the desktop's colours, light or dark.
TEST(ErrorPageColoursTest, FollowTheDesktopsPreferenceForLightOrDark)
{
    const RefusingPort refusing;
    std::map<bool, std::string> text_colours;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = dark;
        WebKitBrowser browser;
        Gtk::Window window;
        bool completed = false;
        browser.on_document_complete([&](const Completion&) { completed = true; });
        window.set_child(browser.widget());
        browser.show();
        window.present();
        browser.navigate(refusing.address("/refused"));
        EXPECT_TRUE(iterate_until([&] { return completed; }));
        EXPECT_EQ(evaluated(browser.widget(), "String(matchMedia('(prefers-color-scheme: dark)').matches)"),
                  dark ? "true" : "false");
        text_colours[dark] = evaluated(browser.widget(), "getComputedStyle(document.body).color");
        window.unset_child();
    }
    Gtk::Settings::get_default()->property_gtk_application_prefer_dark_theme() = false;
    EXPECT_EQ(text_colours[false], "rgb(0, 0, 0)");
    EXPECT_EQ(text_colours[true], "rgb(255, 255, 255)");
}

} // namespace
} // namespace wendaro::testing
