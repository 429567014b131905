// The walk in the real window and the real WebKit does not go from the web
// into the user's own network, and the user still goes anywhere. The web is
// a site on 127.0.0.2 and the user's network one on 127.0.0.3, as the
// classifier double counts them: nothing leaves loopback.
#include "app/window/form1_window.h"
#include "platform/loads/error_page.h"
#include "platform/webkit/frame_reporter.h"
#include "tests/display/page_script.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/network_doubles.h"
#include "tests/doubles/window_doubles.h"
#include "tests/support/loopback_site.h"
#include "tests/support/main_loop.h"
#include "tests/support/pages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

// The pick that the walk makes into the user's network: a link there, or
// one to the web that redirects there.
struct Row {
    std::string_view name;
    std::string_view link;
};

void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

const Row rows[] = {{"ALinkIntoTheUsersNetwork", "/home"}, {"ARedirectIntoTheUsersNetwork", "/to-home"}};

// The web, with a link that redirects home and one that never ends
// loading, where the walk rests; and at home, a page whose link leads
// further in. The window places them with the classifier double.
class WebAndHome {
protected:
    WebAndHome()
    {
        m_web.route("/to-home",
                    [this](const httplib::Request&, httplib::Response& response) { response.set_redirect(home()); });
        m_web.endless("/on");
        m_home.page("/home", anchors({m_home.address("/room")}));
        m_home.page("/room", "<p>the room</p>");
        m_window->present();
        EXPECT_TRUE(iterate_until([this] { return m_window->get_child()->get_width() > 0; }));
    }

    std::string home() const { return m_home.address("/home"); }

    void play(const std::string& address)
    {
        widget_named<Gtk::Entry>(*m_window, "Text2").set_text(address);
        click(widget_named<Gtk::Widget>(*m_window, "Play"));
    }

    // What the pane shows, read in the program's own world.
    std::string pane_text()
    {
        return script_result(widget_named<Gtk::Widget>(*m_window, "WebBrowser1"),
                             "document.body ? document.body.innerText : ''", program_world);
    }

    // From the start page on, until the walk has gone on to the web: there
    // it rests, and the pane shows the page before, since the page on never
    // comes.
    void walk_on()
    {
        play(m_web.address("/start"));
        ASSERT_TRUE(iterate_until([this] { return m_web.requested("/on", true); })) << "the walk does not go on";
    }

    LoopbackSite m_web{LoopbackSite::Scheme::http, "127.0.0.2"};
    LoopbackSite m_home{LoopbackSite::Scheme::http, "127.0.0.3"};
    ShortSleeper m_sleeper;
    // The pick on the start page takes its first link; on the refused page,
    // whose fetch fails and reads the start page again, the link on.
    RepeatingRandom m_random{{0.1F, 0.3F, 0.9F}};
    std::unique_ptr<Form1Window> m_window =
        std::make_unique<Form1Window>(m_sleeper, m_random, std::make_shared<LoopbackAsElsewhere>());
};

// A start page on the web whose first link is the row's.
class PrivateNetworkTest : public ::testing::TestWithParam<Row>, protected WebAndHome {
protected:
    PrivateNetworkTest()
    {
        const std::string link = GetParam().link == "/home" ? home() : m_web.address(GetParam().link);
        m_web.page("/start", anchors({link, m_web.address("/on")}));
    }
};

// One step runs on the page that says why, at the address refused, and
// its fetch asks nothing there either; then the walk goes on.
TEST_P(PrivateNetworkTest, TheWalksPickIsRefusedWithOneStepAndTheWalkGoesOn)
{
    walk_on();
    EXPECT_EQ(m_sleeper.pauses_begun, 2);
    EXPECT_EQ(pane_text(), failure_text(FailureReason::private_network) + "\n\n" + home());
    EXPECT_TRUE(m_home.requests().empty());
}

// The user may go where the walk may not, and the walk then goes on there.
TEST_P(PrivateNetworkTest, PlayWithTheRefusedAddressTypedLoadsItAndTheWalkGoesOnThere)
{
    walk_on();
    play(home());
    ASSERT_TRUE(iterate_until([this] { return m_home.requested("/room", true); })) << "the walk stays out";
    EXPECT_TRUE(m_home.requested("/home", true));
    EXPECT_EQ(m_home.fetches_of("/home"), 1);
}

// A page on the web whose script, refresh and frame would take the browser
// home: none goes anywhere, and the walk goes on from the page. The frame is
// settled before the page completes, which waits for its frames.
TEST(PagesOwnNavigationTest, GoesNowhereInTheUsersNetwork)
{
    struct OwnNavigations : WebAndHome {
        OwnNavigations()
        {
            m_web.page("/start", "<meta http-equiv=\"refresh\" content=\"0; url=" + home() + "\">" +
                                     "<script>location.href = \"" + home() + "\";</script>" + "<iframe src=\"" +
                                     home() + "\"></iframe>" + anchors({m_web.address("/on")}));
        }
        using WebAndHome::m_home;
        using WebAndHome::walk_on;
    } window;
    window.walk_on();
    EXPECT_TRUE(window.m_home.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Picks, PrivateNetworkTest, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

} // namespace
} // namespace wendaro::testing
