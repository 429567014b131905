// Loads that never end and loads that fail at once, in the real window and
// the real WebKit. The hostile address is the newest link of the first page;
// the walk goes there, and must go on past it with one step for it: 60 s
// after a load that never ends began, within moments of one that failed.
#include "app/window/form1_window.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/support/loopback_site.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/main_loop.h"
#include "tests/support/raw_socket_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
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
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

const Row rows[] = {
    {"AServerThatNeverAnswers", [](const Servers& servers) { return servers.raw.url("/silent"); }, true},
    {"ABodyThatNeverEnds", [](const Servers& servers) { return servers.raw.url("/dripping"); }, true},
    {"AnImageThatNeverComes", [](const Servers& servers) { return servers.site.address("/image-never-comes"); }, true},
    {"ARefusedPort", [](const Servers& servers) { return servers.refusing.address("/refused"); }, false},
    // Nothing listens there either, and the browser will not even try it.
    {"APortTheBrowserBlocks", [](const Servers&) { return std::string("http://127.0.0.1:1/blocked"); }, false},
    {"AResetConnection", [](const Servers& servers) { return servers.raw.url("/reset"); }, false},
    {"AHostNameThatDoesNotResolve", [](const Servers&) { return std::string("http://nowhere.invalid/"); }, false},
    {"AnUntrustedCertificate", [](const Servers& servers) { return servers.secure.address("/untrusted"); }, false},
    {"APageThatStopsItselfDuringItsBody", [](const Servers& servers) { return servers.raw.url("/stopping"); }, false},
};

class FailingLoadsTest : public ::testing::TestWithParam<Row> {
protected:
    FailingLoadsTest()
    {
        m_servers.site.page("/start", "<p>page /start</p><a href=\"" + m_servers.site.address("/next") +
                                          "\">next</a><a href=\"" + GetParam().hostile(m_servers) + "\">hostile</a>");
        m_window->present();
        EXPECT_TRUE(iterate_until([this] { return m_window->get_child()->get_width() > 0; }));
        widget_named<Gtk::Entry>(*m_window, "Text2").set_text(m_servers.site.address("/start"));
        click(widget_named<Gtk::Widget>(*m_window, "Play"));
    }

    bool went_on() const { return m_servers.site.requested("/next", true); }
    std::vector<TimedSleeper::Pause> pauses() const { return m_sleeper.pauses(); }

private:
    Servers m_servers;
    TimedSleeper m_sleeper;
    NewestThenOldest m_random;
    std::unique_ptr<Form1Window> m_window = std::make_unique<Form1Window>(m_sleeper, m_random);
};

// The step on the first page ends its pause and goes to the hostile address;
// the step on what the browser made of it pauses, and goes on to "/next".
TEST_P(FailingLoadsTest, OneStepRunsForTheLoadInTimeAndTheWalkGoesOn)
{
    ASSERT_TRUE(iterate_until([this] { return went_on(); }, 75s)) << "the walk does not go on";
    const std::vector<TimedSleeper::Pause> steps = pauses();
    ASSERT_EQ(steps.size(), 2U);
    const auto waited = steps[1].begun - steps[0].ended;
    if (GetParam().never_ends) {
        EXPECT_GE(waited, 60s);
        EXPECT_LE(waited, 62s);
    } else {
        EXPECT_LE(waited, 2s);
    }
}

// One test a row, each in a process and under a time limit of its own.
INSTANTIATE_TEST_SUITE_P(Rows, FailingLoadsTest, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

} // namespace
} // namespace wendaro::testing
