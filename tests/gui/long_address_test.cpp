#include "app/window/form1_window.h"
#include "platform/webkit/process_tree.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/window_doubles.h"
#include "tests/gui/runaway_guard.h"
#include "tests/support/main_loop.h"
#include "tests/support/pages.h"
#include "tests/support/raw_socket_server.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

// About as long as the transfer asks for: libcurl sends no request of 1 MiB
// or more.
constexpr std::size_t link_length = 1'000'000;

// A start page whose one link is an address of link_length characters, to
// a page without links, on a server that takes requests of any length and
// logs each one with who made it.
class LongAddressTest : public ::testing::Test {
protected:
    LongAddressTest()
    {
        const std::string prefix = server.url("/long/");
        long_address = prefix + std::string(link_length - prefix.size(), 'x');
        long_path = long_address.substr(server.url("").size());
        window->present();
        EXPECT_TRUE(iterate_until([this] { return window->get_child()->get_width() > 0; }));
    }

    struct Request {
        std::string path;
        bool by_browser;
    };

    void serve(Connection& connection)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_requests.push_back({connection.path(), connection.by_browser()});
        }
        const std::string body =
            connection.path() == "/start" ? "<a href=\"" + long_address + "\">long</a>\n" : "<p>no link here</p>\n";
        respond(connection, "200 OK", "Content-Type: text/html; charset=utf-8\r\n", body);
    }

    int requests_of(std::string_view path, bool by_browser)
    {
        const std::lock_guard lock(m_mutex);
        int count = 0;
        for (const Request& request : m_requests)
            count += request.path == path && request.by_browser == by_browser ? 1 : 0;
        return count;
    }

    std::string caption() { return widget_named<Gtk::Inscription>(*window, "Label1").get_text(); }

    std::mutex m_mutex;
    std::vector<Request> m_requests;
    RawSocketServer server{[this](Connection& connection) { serve(connection); }};
    std::string long_address;
    std::string long_path;
    ShortSleeper sleeper;
    RepeatingRandom random{{0.999F}};
    std::unique_ptr<Form1Window> window = std::make_unique<Form1Window>(sleeper, random);
};

// The walk goes from the start page to the long address; that page has no
// link and the history nothing to refill from, so the walk rests there with
// the address in Text2. Play then sends the browser there again with what
// Text2 gives back.
TEST_F(LongAddressTest, ReachesTheBrowserAndTheTransferWholeAndText2GivesItBackWhole)
{
    auto& Text2 = widget_named<Gtk::Entry>(*window, "Text2");
    Text2.set_text(server.url("/start"));
    click(widget_named<Gtk::Widget>(*window, "Play"));
    ASSERT_TRUE(iterate_until([this] { return requests_of(long_path, false) == 1 && caption() == status::no_luck; },
                              std::chrono::seconds(40)));
    EXPECT_EQ(requests_of(long_path, true), 1);
    // The box shows the start of the address, as much as GTK keeps.
    const std::string shown = Text2.get_text();
    EXPECT_GT(shown.size(), 0U);
    EXPECT_LT(shown.size(), long_address.size());
    EXPECT_EQ(long_address.substr(0, shown.size()), shown);
    click(widget_named<Gtk::Widget>(*window, "Play"));
    EXPECT_TRUE(iterate_until([this] { return requests_of(long_path, true) == 2; }));
}

// The ways a long address can be written, each unit repeated to 2 MB: every
// width of UTF-8, right to left, spacing marks, joined emoji, and marks on
// one letter, in one run and in runs longer than text meant to be read has.
struct Filler {
    std::string_view name;
    std::string unit;
};

const Filler fillers[] = {
    {"ascii", "x"},
    {"two_bytes", "\u00e9"},
    {"three_bytes", "\u8a9e"},
    {"four_bytes", "\U0001F600"},
    {"one_run_of_marks", "\u0301"},
    {"runs_of_forty_marks", "e" + repeated("\u0308", 40)},
    {"right_to_left", "\u0628"},
    {"spacing_marks", "\u0915\u093f"},
    {"joined_emoji", "\U0001F468\u200d\U0001F469\u200d\U0001F467"},
    {"mixed", "x\u00e9\u8a9e\U0001F600\u0301"},
};

constexpr std::size_t long_link_bytes = 2'000'000;

// Its percent-escapes undone: the path as the page wrote it.
std::string unescaped(std::string_view path)
{
    std::string bytes;
    bytes.reserve(path.size());
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size()) {
            bytes += static_cast<char>(std::stoi(std::string(path.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            bytes += path[i];
        }
    }
    return bytes;
}

using Clock = std::chrono::steady_clock;

// A start page of ten links of 2 MB, one of each filler, and then a link to
// a page that never ends. The walk picks the long link of the test's case.
// libcurl asks for no address of 1 MiB or more (its request is bounded), so
// the step on the long link's page fails its fetch and reads the start page
// that Text1 still holds again; its pick of the last link there rests the
// walk on the endless page.
class LongLinksPageTest : public ::testing::TestWithParam<std::size_t> {
protected:
    static constexpr std::size_t links = std::size(fillers) + 1;

    LongLinksPageTest()
    {
        for (const Filler& filler : fillers) {
            std::string path = "/long/" + std::string(filler.name) + "/";
            while (path.size() < long_link_bytes)
                path += filler.unit;
            start_page += "<a href=\"" + server.url(path) + "\">" + std::string(filler.name) + "</a>\n";
            paths.push_back(std::move(path));
        }
        start_page += "<a href=\"" + server.url("/endless") + "\">on</a>\n";
        window->present();
        EXPECT_TRUE(iterate_until([this] { return window->get_child()->get_width() > 0; }));
        g_signal_connect_swapped(
            window->get_frame_clock()->gobj(), "after-paint",
            G_CALLBACK(+[](std::vector<Clock::time_point>* painted) { painted->push_back(Clock::now()); }), &paints);
        // The step's last write, which asks for a frame: the step's end is drawn.
        widget_named<Gtk::Inscription>(*window, "Label1").property_text().signal_changed().connect([this] {
            if (caption() == status::redirecting) step_ends.push_back(Clock::now());
            window->queue_draw();
        });
    }

    // What the walk makes the program hold at most: the page in Text1, its
    // links once (every entry that repeats one shares it), and on the
    // fetch's way the body as it came, with room to grow, and as text.
    std::size_t texts_held() const { return 5 * start_page.size(); }

    // What WebKit holds of the link it loads, in its own allocator: the
    // address escaped, copied into its request, its navigation, its history
    // and on the way to each, some in builders of twice and three times the
    // size (seen: 17 copies of 6 MB and a dozen of 11 to 18 MB over the walk
    // of joined emoji). Room for twenty at once.
    std::size_t browsers_copies() const
    {
        const std::string& path = paths[GetParam()];
        const auto escaped_bytes =
            std::count_if(path.begin(), path.end(), [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; });
        return 20 * (path.size() + 2 * static_cast<std::size_t>(escaped_bytes));
    }

    void serve(Connection& connection)
    {
        const std::string path = unescaped(connection.path());
        if (path.starts_with("/long/")) {
            const std::lock_guard lock(m_mutex);
            const auto link = std::find(paths.begin(), paths.end(), path);
            m_requests.push_back({link == paths.end() ? links : static_cast<std::size_t>(link - paths.begin()),
                                  connection.by_browser()});
        }
        if (path == "/endless") {
            m_endless_requested = true;
            while (connection.linger(1s)) {
            }
            return;
        }
        respond(connection, "200 OK", "Content-Type: text/html; charset=utf-8\r\n",
                path == "/start" ? std::string_view(start_page) : "<p>a long address</p>\n");
    }

    struct Request {
        std::size_t link; // links when the path is none of them
        bool by_browser;
        bool operator==(const Request&) const = default;
    };

    std::vector<Request> requests()
    {
        const std::lock_guard lock(m_mutex);
        return m_requests;
    }

    std::string caption() { return widget_named<Gtk::Inscription>(*window, "Label1").get_text(); }

    std::vector<std::string> paths;
    std::string start_page;
    std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::atomic<bool> m_endless_requested = false;
    RawSocketServer server{[this](Connection& connection) { serve(connection); }};
    ShortSleeper sleeper;
    RepeatingRandom random{{(static_cast<float>(GetParam()) + 0.5F) / static_cast<float>(links), 0.999F}};
    std::unique_ptr<Form1Window> window = std::make_unique<Form1Window>(sleeper, random);
    std::vector<Clock::time_point> paints;
    std::vector<Clock::time_point> step_ends;
};

TEST_P(LongLinksPageTest, DrawsOnWithBoundedMemoryAndTheBrowserGetsTheWholeAddress)
{
    const std::size_t picked = GetParam();
    const RunawayGuard guard(own_resident_bytes(getpid()) + texts_held() + browsers_copies() + (std::size_t{200} << 20),
                             100s, RunawayGuard::Watched::program_alone);
    widget_named<Gtk::Entry>(*window, "Text2").set_text(server.url("/start"));
    click(widget_named<Gtk::Widget>(*window, "Play"));
    ASSERT_TRUE(iterate_until([&] { return m_endless_requested && caption() == status::redirecting; }, 60s))
        << "the walk does not come to its rest";
    ASSERT_EQ(step_ends.size(), 2U);
    EXPECT_EQ(requests(), (std::vector<Request>{{picked, true}})) << "only the browser asks, for the whole address";
    // How soon is the long links benchmark's; here, that the window draws on.
    EXPECT_TRUE(iterate_until([this] { return !paints.empty() && paints.back() > step_ends.back(); }))
        << "the window stops drawing";
    const std::vector<std::string> candidates = list_entries(widget_named<Gtk::Widget>(*window, "List1"));
    ASSERT_EQ(candidates.size(), 2 * links);
    EXPECT_LT(candidates[picked].size(), long_link_bytes);
    EXPECT_TRUE(server.url(paths[picked]).starts_with(candidates[picked]));
}

INSTANTIATE_TEST_SUITE_P(Fillers, LongLinksPageTest, ::testing::Values(0, 2, 4, 8),
                         [](const ::testing::TestParamInfo<std::size_t>& param) {
                             return std::string(fillers[param.param].name);
                         });

} // namespace
} // namespace wendaro::testing
