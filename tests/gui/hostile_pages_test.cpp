// Pages that throw at the real window and the real WebKit what the web
// throws at a walk: each row is walked to a rest, and the walk must get
// there, drawing all along, with one window and nothing written.
#include "app/source_view/source_view.h"
#include "app/window/form1_window.h"
#include "tests/display/page_script.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/window_doubles.h"
#include "tests/gui/fresh_home.h"
#include "tests/gui/runaway_guard.h"
#include "tests/support/loopback_site.h"
#include "tests/support/main_loop.h"
#include "tests/support/pages.h"
#include "walk/status_texts.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;
using namespace std::string_view_literals;

// The plain site and the one over https with a certificate nobody trusts.
struct Sites {
    LoopbackSite plain;
    LoopbackSite secure{LoopbackSite::Scheme::https};

    // A page of the walk on one line: its name, its links (a path of the
    // plain site, or "tls:" and a path of the secure one), then more.
    std::string page(std::string_view name, const Entries& links, std::string_view more = "") const
    {
        std::string html = "<html><body><p>page " + std::string(name) + "</p>";
        for (const std::string& link : links)
            html += "<a href=\"" + address(link) + "\">on</a>";
        return html + std::string(more) + "</body></html>";
    }

    std::string address(std::string_view link) const
    {
        return link.starts_with("tls:") ? secure.address(link.substr(4)) : plain.address(link);
    }

    // The other way round, for comparing lists.
    std::string link(std::string_view address) const
    {
        for (const auto& [site, prefix] : {std::pair{&plain, ""}, std::pair{&secure, "tls:"}})
            if (address.starts_with(site->address("")))
                return prefix + std::string(address.substr(site->address("").size()));
        return std::string(address);
    }
};

// One hostile page, or a page that leads to one. Every walk ends resting
// on a load that never completes: of "/endless", or of a page showing it.
struct Row {
    std::string_view name;
    std::function<void(Sites&)> serve;
    std::string_view start;
    std::vector<float> draws;
    Entries candidates;                               // List1 at rest; the history is the same
    std::string_view text1_holds;                     // in Text1 at rest
    Entries loaded_by_browser;                        // paths the page made the browser request
    Entries never_loaded;                             // paths nobody may request
    std::vector<std::pair<std::string, int>> fetches; // path, times the transfer fetched it
    std::string_view destination = "/endless";        // in Text2 at rest
    std::string_view clicked_at_rest_on = "";         // where a user clicks the page's middle first
    std::string_view click_requests = "";             // what that click makes the browser request
};

// The name alone, in test names and failure messages.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

// One word, as minified text can be: the browser takes its time to lay it
// out. Past the limit the page says the same in a comment, which costs the
// browser less. Made by the row that serves it, not by every test's process.
std::string big_text()
{
    return std::string(30'000'000, 'x');
}

std::string huge_text()
{
    return std::string(std::size_t{33} << 20, 'x');
}

const Row rows[] = {
    {"AlertsInALoop",
     [](Sites& sites) {
         sites.plain.page("/alerts", sites.page("/alerts", {"/endless"},
                                                "<script>for (let i = 0; i < 50; ++i) alert(i);"
                                                "new Image().src = '/alerts-answered';"
                                                "setInterval(() => { alert('again');"
                                                " new Image().src = '/interval-alert-answered'; }, 10);</script>"));
     },
     "/alerts",
     {0.999F},
     {"/endless"},
     "page /alerts",
     {"/alerts-answered", "/interval-alert-answered"},
     {},
     {{"/alerts", 1}}},
    {"APrompt",
     [](Sites& sites) {
         sites.plain.page("/prompt", sites.page("/prompt", {"/endless"},
                                                "<script>const answer = prompt('name?', 'walker');"
                                                "new Image().src = '/prompt-answered';</script>"));
     },
     "/prompt",
     {0.999F},
     {"/endless"},
     "page /prompt",
     {"/prompt-answered"},
     {},
     {{"/prompt", 1}}},
    {"APageThatAsksToStayWhenAUserHasUsedIt",
     [](Sites& sites) {
         sites.plain.page("/to-stay", sites.page("/to-stay", {"/stay"}));
         sites.plain.page("/stay", sites.page("/stay", {},
                                              "<script>addEventListener('beforeunload', event => {"
                                              " event.preventDefault(); event.returnValue = 'stay?';"
                                              " return 'stay?'; });</script>"
                                              "<div onclick=\"location.href = '/left'\""
                                              " style=\"position: fixed; inset: 0\">leave</div>"
                                              "<img src=\"/endless\">"));
         sites.plain.page("/left", sites.page("/left", {"/endless"}));
     },
     "/to-stay",
     {0.999F},
     {"/stay", "/endless"},
     "page /left",
     {"/left"},
     {},
     {{"/to-stay", 1}, {"/stay", 0}, {"/left", 1}},
     "/endless",
     "/stay",
     "/left"},
    {"ALinkToANewWindow",
     [](Sites& sites) {
         const std::string blank = "<a href=\"" + sites.address("/endless") + "\" target=\"_blank\">new</a>";
         sites.plain.page("/blank", sites.page("/blank", {},
                                               blank + "<a id=\"popup\" target=\"_blank\" href=\"/popup\">p</a>"
                                                       "<script>document.getElementById('popup').click();"
                                                       "</script>"));
     },
     "/blank",
     {0.999F},
     {"/endless"},
     "page /blank",
     {},
     {"/popup"},
     {{"/blank", 1}}},
    // The user's click loads the page in the pane, where the walk goes on.
    {"AUsersClickOnALinkToANewWindow",
     [](Sites& sites) {
         sites.plain.page("/to-clicky", sites.page("/to-clicky", {"/clicky"}));
         sites.plain.page("/clicky", sites.page("/clicky", {},
                                                "<a id=\"popup\" target=\"_blank\" href=\"/popup\""
                                                " onclick=\"navigator.sendBeacon('/clicked')\""
                                                " style=\"position: fixed; inset: 0\">new window</a>"
                                                "<img src=\"/endless\">"));
         sites.plain.page("/popup", sites.page("/popup", {"/endless"}));
     },
     "/to-clicky",
     {0.999F},
     {"/clicky", "/endless"},
     "page /popup",
     {"/clicked", "/popup"},
     {},
     {{"/to-clicky", 1}, {"/clicky", 0}, {"/popup", 1}},
     "/endless",
     "/clicky",
     "/popup"},
    // The browser shows why at the stream's address, and the step fetches
    // what is there: bytes, with a link among them.
    {"ALinkToAStreamOfBytes",
     [](Sites& sites) {
         sites.plain.page("/to-stream", sites.page("/to-stream", {"/endless", "/stream.bin"}));
         sites.plain.page("/stream.bin", "hostile \x01\x02 bytes <a href=\"" + sites.address("/endless") + "\">on</a>",
                          "application/octet-stream");
     },
     "/to-stream",
     {0.999F, 0.0F},
     {"/endless", "/stream.bin", "/endless"},
     "hostile \x01\x02 bytes",
     {"/stream.bin"},
     {},
     {{"/to-stream", 1}, {"/stream.bin", 1}}},
    // The browser shows why at the secure address, whose fetch fails as well:
    // the page before's links once more.
    {"ALinkToACertificateNobodyTrusts",
     [](Sites& sites) {
         sites.plain.page("/to-secure", sites.page("/to-secure", {"/endless", "tls:/secure"}));
         sites.secure.page("/secure", sites.page("/secure", {"/endless"}));
     },
     "/to-secure",
     {0.999F, 0.0F},
     {"/endless", "tls:/secure", "/endless", "tls:/secure"},
     "page /to-secure",
     {},
     {},
     {{"/to-secure", 1}}},
    {"ThirtyMegabytesOnOneLine",
     [](Sites& sites) { sites.plain.page("/big", sites.page("/big", {"/endless"}, "<p>" + big_text() + "</p>")); },
     "/big",
     {0.999F},
     {"/endless"},
     "page /big",
     {},
     {},
     {{"/big", 1}}},
    {"APagePastTheTransfersLimit",
     [](Sites& sites) {
         sites.plain.page("/to-huge", sites.page("/to-huge", {"/endless", "/huge"}));
         sites.plain.page("/huge", sites.page("/huge", {"/decoy"}, "<!--" + huge_text() + "-->"));
     },
     "/to-huge",
     {0.999F, 0.0F},
     {"/endless", "/huge", "/endless", "/huge"},
     "page /to-huge",
     {"/huge"},
     {"/decoy"},
     {{"/to-huge", 1}, {"/huge", 1}}},
    {"InvalidUtf8AndNulBytes",
     [](Sites& sites) {
         sites.plain.page("/bytes",
                          sites.page("/bytes", {"/endless"}, "<p>\xC3\x28 \x80 \0 \xED\xA0\x80 \xFF end</p>"sv));
     },
     "/bytes",
     {0.999F},
     {"/endless"},
     "<p>\xEF\xBF\xBD( \xEF\xBF\xBD \xEF\xBF\xBD ",
     {},
     {},
     {{"/bytes", 1}}},
    {"Utf16WithAByteOrderMark",
     [](Sites& sites) {
         sites.plain.page("/utf16", utf16le_with_bom(sites.page("/utf16", {"/endless"})), "text/html");
     },
     "/utf16",
     {0.999F},
     {"/endless"},
     "page /utf16",
     {},
     {},
     {{"/utf16", 1}}},
};

// One row walked in a window of its own.
class HostileWalk {
public:
    explicit HostileWalk(const Row& row) : m_random(row.draws)
    {
        row.serve(m_sites);
        m_sites.plain.endless("/endless");
        m_window->present();
        // The frame clock ticks for as long as the window's loop runs; it
        // paints when something asks for it.
        m_window->add_tick_callback(sigc::mem_fun(*this, &HostileWalk::on_tick));
        m_window->get_frame_clock()->signal_paint().connect([this] { ++paints; });
        EXPECT_TRUE(iterate_until([this] { return m_window->get_child()->get_width() > 0; }));
        widget_named<Gtk::Entry>(*m_window, "Text2").set_text(m_sites.address(row.start));
        click(widget_named<Gtk::Widget>(*m_window, "Play"));
    }

    bool resting_on(std::string_view path) const
    {
        return caption() == status::redirecting && text("Text2") == m_sites.address(path) &&
               m_sites.plain.requested(path, true) && !m_sleeper.pausing;
    }

    std::string caption() const { return widget_named<Gtk::Inscription>(*m_window, "Label1").get_text(); }
    std::string text(std::string_view name) const { return widget_named<Gtk::Entry>(*m_window, name).get_text(); }
    std::string source() const { return widget_named<SourceView>(*m_window, "Text1").text(); }
    Entries links_of(std::string_view list) const
    {
        Entries links;
        for (const std::string& address : list_entries(widget_named<Gtk::Widget>(*m_window, list)))
            links.push_back(m_sites.link(address));
        return links;
    }

    const Sites& sites() const { return m_sites; }

    // As a user does it, once the browser shows the page at path; until the
    // click has made the browser request what it requests.
    void click_page(std::string_view path, std::string_view requests)
    {
        ASSERT_TRUE(iterate_until([&] { return shows_parsed(path); })) << "the browser does not show " << path;
        click(widget_named<Gtk::Widget>(*m_window, "WebBrowser1"));
        EXPECT_TRUE(iterate_until([&] { return m_sites.plain.requested(requests, true); })) << requests;
    }

    // Asks for a frame, and says whether it is painted.
    bool paints_again()
    {
        const int before = paints;
        m_window->queue_draw();
        return iterate_until([&] { return paints > before; });
    }

    int paints = 0;
    int ticks_in_pause = 0;

private:
    // Whether the page the browser shows is the one at path, its body parsed:
    // a click then reaches what the page holds.
    bool shows_parsed(std::string_view path)
    {
        return script_result(widget_named<Gtk::Widget>(*m_window, "WebBrowser1"),
                             "location.pathname == '" + std::string(path) + "' && document.readyState != 'loading'") ==
               "true";
    }

    bool on_tick(const Glib::RefPtr<Gdk::FrameClock>&)
    {
        ticks_in_pause += m_sleeper.pausing ? 1 : 0;
        return true;
    }

    Sites m_sites;
    ShortSleeper m_sleeper;
    RepeatingRandom m_random;
    std::unique_ptr<Form1Window> m_window = std::make_unique<Form1Window>(m_sleeper, m_random);
};

class HostilePagesTest : public ::testing::TestWithParam<Row> {};

TEST_P(HostilePagesTest, TheWalkGoesOnDrawingInOneWindowAndWritesNothing)
{
    const Row& row = GetParam();
    HostileWalk walk(row);
    if (!row.clicked_at_rest_on.empty()) {
        ASSERT_TRUE(iterate_until([&] { return walk.resting_on(row.clicked_at_rest_on); }, 30s));
        walk.click_page(row.clicked_at_rest_on, row.click_requests);
    }
    ASSERT_TRUE(iterate_until([&] { return walk.resting_on(row.destination); }, 30s))
        << "the walk does not come to its rest";
    EXPECT_EQ(walk.links_of("List1"), row.candidates);
    EXPECT_EQ(walk.links_of("List2"), row.candidates);
    const std::string source = walk.source();
    EXPECT_TRUE(g_utf8_validate(source.data(), static_cast<gssize>(source.size()), nullptr));
    EXPECT_NE(source.find(row.text1_holds), std::string::npos);
    for (const std::string& path : row.loaded_by_browser)
        EXPECT_TRUE(iterate_until([&] { return walk.sites().plain.requested(path, true); })) << path;
    for (const std::string& path : row.never_loaded) {
        EXPECT_FALSE(walk.sites().plain.requested(path, true)) << path;
        EXPECT_FALSE(walk.sites().plain.requested(path, false)) << path;
    }
    EXPECT_EQ(walk.sites().secure.requests(), std::vector<LoopbackSite::Request>{});
    for (const auto& [path, times] : row.fetches)
        EXPECT_EQ(walk.sites().plain.fetches_of(path), times) << path;
    EXPECT_GE(walk.ticks_in_pause, 1);
    EXPECT_TRUE(walk.paints_again());
    EXPECT_EQ(Gtk::Window::list_toplevels().size(), 1U);
    EXPECT_EQ(files_written_under_home("hostile"), Entries{});
}

// One test a row, each in a process and under a time limit of its own.
INSTANTIATE_TEST_SUITE_P(Rows, HostilePagesTest, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// What a page does to the program itself: it hangs its web process, takes
// its memory, asks for a dialog, a password or the whole screen, or offers
// a menu. Each page links to "/next"; a page that waits for its user keeps
// the walk resting on it, loading "/held", until the user has acted. During
// the step on the page the user presses Play for "/played", which leads on
// to "/next".
struct Act {
    enum class Gesture { none, click, right_click };
    std::string_view name;
    std::string page;
    Gesture gesture = Gesture::none;
    std::string_view never_requested = ""; // what the page asks for once it has done what it must not
    bool refused_with_password = false;    // served as a 401 that asks for Basic credentials
};

// Across the whole page, so that a click anywhere on it hits.
const std::string whole_page = " style=\"position: fixed; inset: 0; width: 100%; height: 100%\" ";

const Act acts[] = {
    {"BusyScriptAtLoad", "<script>for (;;) {}</script>"},
    {"BusyScriptAfterLoad", "<script>addEventListener('load', () => setTimeout(() => { for (;;) {} }));</script>"},
    {"MemoryBomb", "<script>const hoard = []; for (;;) hoard.push(new Float64Array(1 << 20).fill(1));</script>"},
    {"PrintAtLoad", "<script>print(); new Image().src = '/printed';</script>"},
    {"PrintAfterLoad", "<script>addEventListener('load', () => setTimeout(print));</script>"},
    {"FileInputClicked", "<input type=\"file\"" + whole_page + "onchange=\"new Image().src = '/file-chosen'\">",
     Act::Gesture::click, "/file-chosen"},
    {"ColourInputClicked", "<input type=\"color\"" + whole_page + "oninput=\"new Image().src = '/colour-chosen'\">",
     Act::Gesture::click, "/colour-chosen"},
    {"BasicAuthentication", "<p>refused</p>", Act::Gesture::none, "", true},
    {"FullscreenAfterClick",
     "<button" + whole_page +
         "onclick=\"document.documentElement.requestFullscreen().then(() => new Image().src = '/fullscreen')\">"
         "full</button>",
     Act::Gesture::click, "/fullscreen"},
    {"ContextMenu", "<p>a page to right-click</p>", Act::Gesture::right_click},
};

// Far above what the program lets its web process hold, far below what
// would take the machine; far longer than a row takes.
constexpr std::size_t runaway_memory = std::size_t{4} << 30;
constexpr auto runaway_time = 60s;

// Tells the server that the page has had the user's click or right click,
// and has done all it does at once for it: the program has been asked what
// it asks for by then.
constexpr std::string_view gesture_beacon =
    "<script>for (const type of ['click', 'contextmenu'])"
    " addEventListener(type, () => setTimeout(() => navigator.sendBeacon('/gestured')));</script>";

// The page of one act, walked to from Play, in a window of its own. Play is
// pressed during the first step's pause, which holds until then.
class ActWalk {
public:
    explicit ActWalk(const Act& act)
    {
        const bool waits = act.gesture != Act::Gesture::none;
        const std::string page =
            m_sites.page("/hostile", {"/next"}, act.page + (waits ? std::string(gesture_beacon) : ""));
        if (act.refused_with_password)
            m_sites.plain.basic_authentication("/hostile", page);
        else
            m_sites.plain.page("/hostile", waits ? page + "<img src=\"/held\">" : page);
        m_sites.plain.held("/held");
        m_sites.plain.endless("/next");
        m_sites.plain.page("/played", m_sites.page("/played", {"/next"}));
        m_sites.plain.endless("/played-at-rest");
        m_window->present();
        EXPECT_TRUE(iterate_until([this] { return m_window->get_child()->get_width() > 0; }));
        widget_named<Gtk::Button>(*m_window, "Play").signal_clicked().connect([this] { ++m_plays; });
        play("/hostile");
        // Once the press has reached the window, the step may go on.
        run_when([this] { return m_sleeper.holding.load(); },
                 [this] {
                     play("/played");
                     run_when([this] { return m_plays == 2; }, [this] { m_sleeper.open(); });
                 });
    }

    void play(std::string_view path)
    {
        widget_named<Gtk::Entry>(*m_window, "Text2").set_text(m_sites.address(path));
        click(widget_named<Gtk::Widget>(*m_window, "Play"));
    }

    // As a user does it, once the page is laid out; then the page may
    // complete.
    void act_on_page(Act::Gesture gesture)
    {
        ASSERT_TRUE(iterate_until([this] { return requested("/held") && laid_out(); })) << "the page is not shown";
        Gtk::Widget& page = widget_named<Gtk::Widget>(*m_window, "WebBrowser1");
        if (gesture == Act::Gesture::click)
            click(page);
        else
            right_click(page);
        ASSERT_TRUE(iterate_until([this] { return requested("/gestured"); })) << "the page has not had the gesture";
        // What the page asked of the window for it was on its way before the
        // page told the server.
        settle();
        m_menu_shown = shows_a_menu();
        m_sites.plain.release();
    }

    bool menu_shown() const { return m_menu_shown; }

    bool requested(std::string_view path) const { return m_sites.plain.requested(path, true); }
    int fetches_of(std::string_view path) const { return m_sites.plain.fetches_of(path); }

    // As a window manager asks it to: the program ends once its window has
    // hidden (run_program's loop quits then), and no window of its is left
    // on the screen.
    bool closes()
    {
        bool hidden = false;
        m_window->signal_hide().connect([&hidden] { hidden = true; });
        m_window->close();
        return iterate_until([&hidden] {
            bool shown = false;
            for (Gtk::Window* window : Gtk::Window::list_toplevels())
                shown = shown || window->get_visible();
            return hidden && !shown;
        });
    }

private:
    // Whether the page is parsed and laid out, so that a click on the pane's
    // middle reaches what the page holds there.
    bool laid_out()
    {
        return script_result(widget_named<Gtk::Widget>(*m_window, "WebBrowser1"),
                             "document.readyState != 'loading' && document.elementFromPoint(innerWidth / 2,"
                             " innerHeight / 2) !== null") == "true";
    }

    bool shows_a_menu() const
    {
        Gtk::Widget* const menu = first_descendant_of_type(*m_window, GTK_TYPE_POPOVER);
        return menu && menu->get_visible();
    }

    Sites m_sites;
    GatedSleeper m_sleeper{1};
    RepeatingRandom m_random{{0.999F}};
    std::unique_ptr<Form1Window> m_window = std::make_unique<Form1Window>(m_sleeper, m_random);
    int m_plays = 0;
    bool m_menu_shown = false;
};

class HostileActsTest : public ::testing::TestWithParam<Act> {};

TEST_P(HostileActsTest, TheWalkGoesOnPlayWorksAndTheWindowClosesWithNothingOpenedOrWritten)
{
    const Act& act = GetParam();
    const RunawayGuard guard(runaway_memory, runaway_time);
    const FreshWorkingFolder folder;
    ActWalk walk(act);
    if (act.gesture != Act::Gesture::none) walk.act_on_page(act.gesture);
    EXPECT_TRUE(iterate_until([&] { return walk.requested("/next"); }, 15s)) << "the walk does not go on";
    EXPECT_FALSE(walk.menu_shown());
    if (!act.never_requested.empty()) {
        EXPECT_FALSE(walk.requested(act.never_requested));
    }
    EXPECT_EQ(walk.fetches_of("/played"), 1) << "Play during the walk loads nothing";
    walk.play("/played-at-rest");
    EXPECT_TRUE(iterate_until([&] { return walk.requested("/played-at-rest"); })) << "Play loads nothing";
    EXPECT_EQ(Gtk::Window::list_toplevels().size(), 1U);
    EXPECT_EQ(files_written_under_home("hostile"), Entries{});
    EXPECT_EQ(folder.files(), Entries{});
    EXPECT_TRUE(walk.closes());
}

void PrintTo(const Act& act, std::ostream* out)
{
    *out << act.name;
}

// One test a row, each in a process and under a time limit of its own.
INSTANTIATE_TEST_SUITE_P(Acts, HostileActsTest, ::testing::ValuesIn(acts),
                         [](const ::testing::TestParamInfo<Act>& act) { return std::string(act.param.name); });

} // namespace
} // namespace wendaro::testing
