#include "app/window/form1_window.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/window_doubles.h"
#include "tests/support/main_loop.h"
#include "tests/support/raw_socket_server.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

constexpr std::size_t link_length = 200'000;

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
            m_requests.push_back({connection.path(), connection.user_agent().find("AppleWebKit") != std::string::npos});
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

    std::string caption() { return widget_named<Gtk::Label>(*window, "Label1").get_text(); }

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

} // namespace
} // namespace wendaro::testing
