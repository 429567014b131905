// The browser's completions in the real WebKit, and the walk they drive:
// every document completes, each frame's too; a load that ends completes
// once, one that another replaced not at all; and a step runs only for the
// page the browser is on.
#include "app/window/form1_window.h"
#include "platform/webkit/webkit_browser.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/window_doubles.h"
#include "tests/support/loopback_site.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/main_loop.h"
#include "tests/support/pages.h"
#include "tests/support/raw_socket_server.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

std::string iframe(std::string_view path)
{
    return "<iframe src=\"" + std::string(path) + "\"></iframe>";
}

// Holds the page's own load open: the page never completes. A frame needs
// an image of its own: the one its page waits for already does not hold it.
constexpr std::string_view stalled_image = "<img src=\"/stalled-image\">";
constexpr std::string_view stalled_frame_image = "<img src=\"/stalled-frame-image\">";

// A frame that a page adds 300 ms after it began. Its completion starts the
// page's step; anything that started one before it is a fault.
constexpr std::string_view late_sentinel_frame =
    "<script>setTimeout(() => document.body.append(Object.assign(document.createElement('iframe'),"
    " {src: '/sentinel'})), 300);</script>";

// Tells the server that the page has had its load event.
constexpr std::string_view loaded_beacon = "<script>addEventListener('load', () => fetch('/loaded'));</script>";

// What a page does to fake a frame's completion: it posts to the program's
// handler from its own world, and makes a load event of its own.
constexpr std::string_view faked_completion =
    "<script>try { window.webkit.messageHandlers.frameComplete.postMessage(location.href); } catch (e) {}"
    "dispatchEvent(new Event('load'));</script>";

// The loopback site with the pages that never answer.
struct Site {
    Site()
    {
        loopback.endless("/endless");
        loopback.endless("/stalled-image");
        loopback.endless("/stalled-frame-image");
    }

    // A page of the walk on one line: its name, its links, then more.
    std::string page(std::string_view name, const Entries& links, std::string_view more = "") const
    {
        std::string html = "<html><body><p>page " + std::string(name) + "</p>";
        for (const std::string& link : links)
            html += "<a href=\"" + loopback.address(link) + "\">on</a>";
        return html + std::string(more) + "</body></html>";
    }

    // The path of an address on 127.0.0.1, whatever the scheme and port.
    static std::string path_of(std::string_view address)
    {
        for (const std::string_view host : {"http://127.0.0.1:", "https://127.0.0.1:"})
            if (address.starts_with(host)) return std::string(address.substr(address.find('/', host.size())));
        return std::string(address);
    }

    // The paths the transfer fetched, in order: one for each step.
    Entries fetches() const
    {
        Entries paths;
        for (const LoopbackSite::Request& request : loopback.requests())
            if (!request.by_browser()) paths.push_back(request.path);
        return paths;
    }

    // The server's log, each request as "browser /path" or "transfer /path".
    std::string log() const
    {
        std::string lines;
        for (const LoopbackSite::Request& request : loopback.requests())
            lines += (request.by_browser() ? "browser " : "transfer ") + request.path + "\n";
        return lines;
    }

    int browser_requests_of(std::string_view path) const
    {
        int count = 0;
        for (const LoopbackSite::Request& request : loopback.requests())
            count += request.by_browser() && request.path == path ? 1 : 0;
        return count;
    }

    bool requested_before_first_fetch(std::string_view path) const
    {
        for (const LoopbackSite::Request& request : loopback.requests()) {
            if (!request.by_browser()) return false;
            if (request.path == path) return true;
        }
        return false;
    }

    LoopbackSite loopback;
};

// The browser alone in a window, with every completion it reports.
class BrowserRig {
public:
    // A completion, its address as a path of the site.
    struct Seen {
        std::string path;
        PageNumber page;
    };

    BrowserRig()
    {
        m_browser.on_document_complete([this](const Completion& completion) {
            completions.push_back({site.path_of(completion.URL), completion.page});
        });
        m_window.set_child(m_browser.widget());
        m_browser.show();
        m_window.present();
    }
    ~BrowserRig() { m_window.unset_child(); }

    void navigate(std::string_view path) { navigate_to(site.loopback.address(path)); }
    void navigate_to(std::string_view address) { m_browser.navigate(address); }
    void wait_until(const std::function<bool()>& done) const { EXPECT_TRUE(iterate_until(done)) << site.log(); }
    PageNumber current_page() const { return m_browser.current_page(); }

    bool completed(std::string_view path) const
    {
        return std::any_of(completions.begin(), completions.end(),
                           [&](const Seen& completion) { return completion.path == path; });
    }

    Entries paths() const
    {
        Entries paths;
        for (const Seen& completion : completions)
            paths.push_back(completion.path);
        return paths;
    }

    Site site;
    std::vector<Seen> completions;

private:
    WebKitBrowser m_browser;
    Gtk::Window m_window;
};

TEST(WebKitBrowserCompletions, EachFrameNestedOrBlankCompletesWithItsAddressBeforeThePageThatHoldsIt)
{
    BrowserRig rig;
    LoopbackSite& site = rig.site.loopback;
    site.page("/frames", "<p>frames</p>" + iframe("/frame-a") + iframe("/frame-b") + iframe("about:blank"));
    // A page that keeps its load event from its other listeners.
    site.page("/frame-a", "<p>a</p><script>addEventListener('load', event => event.stopImmediatePropagation(),"
                          " true);</script>");
    site.page("/frame-b", "<p>b</p>" + iframe("/frame-c"));
    site.page("/frame-c", "<p>c</p>");
    rig.navigate("/frames");
    ASSERT_TRUE(iterate_until([&] { return rig.completed("/frames"); }));
    const Entries paths = rig.paths();
    EXPECT_EQ(paths.back(), "/frames");
    EXPECT_LT(std::find(paths.begin(), paths.end(), "/frame-c"), std::find(paths.begin(), paths.end(), "/frame-b"));
    Entries documents = paths;
    std::sort(documents.begin(), documents.end());
    EXPECT_EQ(documents, (Entries{"/frame-a", "/frame-b", "/frame-c", "/frames", "about:blank"}));
    for (const BrowserRig::Seen& completion : rig.completions)
        EXPECT_EQ(completion.page, rig.current_page()) << completion.path;
}

// A page whose connection stays open after its first part, until the
// browser lets it go: the page stops its own load, or the load of the page
// that holds it. The part is long enough for the browser to parse it at once.
void stream_until_stopped(Connection& connection, std::string_view stop = "window.stop()")
{
    const std::string part = "<p>page " + connection.path() + "</p><script>setTimeout(() => " + std::string(stop) +
                             ", 100);</script>" + std::string(2048, ' ');
    if (!connection.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n" + part)) return;
    while (connection.linger(100ms)) {
    }
}

// A page whose frame streams until it stops, itself or the page that holds
// it.
void serve_frame_that_stops(Connection& connection)
{
    const std::string& path = connection.path();
    if (path == "/stops-itself") return stream_until_stopped(connection);
    if (path == "/stops-its-page") return stream_until_stopped(connection, "top.stop()");
    respond(connection, "200 OK", "Content-Type: text/html\r\n", "<p>page " + path + "</p>" + iframe(path.substr(7)));
}

// Goes to the page that holds the frame at path, and waits for its
// completion.
void load_framed(BrowserRig& rig, std::string_view path)
{
    const RawSocketServer server(serve_frame_that_stops);
    const std::string page = "/framed" + std::string(path);
    rig.navigate_to(server.url(page));
    rig.wait_until([&] { return rig.completed(page); });
}

// Goes to address, and waits for its completion.
void load_until_complete(BrowserRig& rig, std::string_view address)
{
    rig.navigate_to(address);
    rig.wait_until([&] { return !rig.completions.empty(); });
}

// A load that ends in its own way, then the browser goes to "/last".
struct LoadRow {
    std::string_view name;
    std::function<void(BrowserRig&)> load;
    Entries completions;
};

void PrintTo(const LoadRow& row, std::ostream* out)
{
    *out << row.name;
}

const LoadRow load_rows[] = {
    {"APageThatStopsItsOwnLoadWhileAnImageStalls",
     [](BrowserRig& rig) {
         rig.navigate("/stop");
         rig.wait_until([&] { return !rig.completions.empty(); });
     },
     {"/stop", "/last"}},
    {"APageThatStopsItsOwnStream",
     [](BrowserRig& rig) {
         RawSocketServer stream([](Connection& connection) { stream_until_stopped(connection); });
         rig.navigate_to(stream.url("/stream"));
         rig.wait_until([&] { return !rig.completions.empty(); });
     },
     {"/stream", "/last"}},
    // A frame whose load stops never completes: WebKit leaves its document
    // loading, with no load event. The page that holds it completes.
    {"AFrameThatStopsItsOwnStream",
     [](BrowserRig& rig) { load_framed(rig, "/stops-itself"); },
     {"/framed/stops-itself", "/last"}},
    {"AFrameThatStopsThePageThatHoldsIt",
     [](BrowserRig& rig) { load_framed(rig, "/stops-its-page"); },
     {"/framed/stops-its-page", "/last"}},
    {"ARefusedConnection",
     [](BrowserRig& rig) {
         const RefusingPort refusing;
         load_until_complete(rig, refusing.address("/refused"));
     },
     {"/refused", "/last"}},
    {"APortTheBrowserBlocks",
     [](BrowserRig& rig) { load_until_complete(rig, "http://127.0.0.1:1/blocked"); },
     {"/blocked", "/last"}},
    {"AResetConnection",
     [](BrowserRig& rig) {
         RawSocketServer server([](Connection& connection) { connection.reset(); });
         load_until_complete(rig, server.url("/reset"));
     },
     {"/reset", "/last"}},
    {"AHostNameThatDoesNotResolve",
     [](BrowserRig& rig) { load_until_complete(rig, "http://nowhere.invalid/"); },
     {"http://nowhere.invalid/", "/last"}},
    {"AnUntrustedCertificate",
     [](BrowserRig& rig) {
         LoopbackSite secure(LoopbackSite::Scheme::https);
         secure.page("/untrusted", "<p>untrusted</p>");
         load_until_complete(rig, secure.address("/untrusted"));
     },
     {"/untrusted", "/last"}},
    {"APageThatSendsItselfElsewhereWhileItLoads",
     [](BrowserRig& rig) {
         rig.navigate("/replacing");
         rig.wait_until([&] { return rig.completed("/replaced-by"); });
     },
     {"/replaced-by", "/last"}},
    {"TheProgramNavigatingWhileAPageLoads",
     [](BrowserRig& rig) {
         rig.navigate("/stalled");
         rig.wait_until([&] { return rig.site.loopback.requested("/stalled-image", true); });
     },
     {"/last"}},
    {"TheProgramNavigatingWhileALoadHasHadNoAnswer",
     [](BrowserRig& rig) {
         rig.navigate("/endless");
         rig.wait_until([&] { return rig.site.loopback.requested("/endless", true); });
     },
     {"/last"}},
    {"TheProgramNavigatingTwiceAtOnce", [](BrowserRig& rig) { rig.navigate("/endless"); }, {"/last"}},
    {"APageAndItsFrameThatFakeAFramesCompletion",
     [](BrowserRig& rig) {
         rig.navigate("/fake");
         rig.wait_until([&] { return rig.site.loopback.requested("/faked", true); });
     },
     {"/last"}},
};

void serve_load_pages(Site& site)
{
    site.loopback.page(
        "/stop",
        site.page("/stop", {}, std::string(stalled_image) + "<script>setTimeout(() => window.stop(), 100);</script>"));
    site.loopback.page("/replacing", site.page("/replacing", {},
                                               std::string(stalled_image) +
                                                   "<script>setTimeout(() => location.replace('/replaced-by'),"
                                                   " 100);</script>"));
    site.loopback.page("/replaced-by", site.page("/replaced-by", {}));
    site.loopback.page("/stalled", site.page("/stalled", {}, stalled_image));
    site.loopback.page("/fake", site.page("/fake", {}, std::string(stalled_image) + iframe("/fake-frame")));
    site.loopback.page("/fake-frame", site.page("/fake-frame", {},
                                                std::string(stalled_frame_image) + std::string(faked_completion) +
                                                    "<script>fetch('/faked');</script>"));
    site.loopback.page("/last", site.page("/last", {}));
}

class WebKitBrowserLoadsTest : public ::testing::TestWithParam<LoadRow> {};

TEST_P(WebKitBrowserLoadsTest, ALoadThatEndsCompletesOnceAndOneThatAnotherReplacedNot)
{
    BrowserRig rig;
    serve_load_pages(rig.site);
    GetParam().load(rig);
    rig.navigate("/last");
    rig.wait_until([&] { return rig.completed("/last"); });
    EXPECT_EQ(rig.paths(), GetParam().completions);
}

INSTANTIATE_TEST_SUITE_P(Rows, WebKitBrowserLoadsTest, ::testing::ValuesIn(load_rows),
                         [](const ::testing::TestParamInfo<LoadRow>& row) { return std::string(row.param.name); });

TEST(WebKitBrowserCompletions, AFrameThatCompletesOnceItsPageIsLeftBelongsToThePageLeft)
{
    BrowserRig rig;
    rig.site.loopback.page("/leaving", rig.site.page("/leaving", {}, late_sentinel_frame));
    rig.site.loopback.page("/sentinel", "<p>sentinel</p>");
    rig.navigate("/leaving");
    ASSERT_TRUE(iterate_until([&] { return rig.completed("/leaving"); }));
    const PageNumber left = rig.current_page();
    rig.navigate("/endless");
    ASSERT_TRUE(iterate_until([&] { return rig.completed("/sentinel"); }));
    EXPECT_EQ(rig.completions.back().page, left);
    EXPECT_NE(rig.current_page(), left);
}

// A walk over pages that complete in many ways. Each row ends with the walk
// resting on a load that never ends, of "/endless".
struct WalkRow {
    std::string_view name;
    std::function<void(Site&)> serve;
    std::string_view start;
    // The first step's pause ends once the server has seen this; none: at once.
    std::function<bool(const Site&)> first_pause_until;
    Entries fetches;                    // by the transfer, in order: one for each step
    std::string_view first_fetch_after; // the browser asked for it before any fetch
    Entries loaded_by_browser;
    Entries never_requested;
    std::string_view played_at_rest = ""; // Play pressed once the walk rests, from this page
};

void PrintTo(const WalkRow& row, std::ostream* out)
{
    *out << row.name;
}

const WalkRow walk_rows[] = {
    // The page never completes (its image stalls): only its frames can start
    // a step. Frames a and b, and c inside b, complete in some order; the
    // first starts a step on the page that holds them, which fetches
    // "/frames" and sends the browser to "/after". The others arrive during
    // that step or after it, for the page it has left: they start nothing.
    // "/after" completes, and its step fetches it and goes to "/endless".
    {"APageWithTwoFramesOneHoldingAThird",
     [](Site& site) {
         site.loopback.page("/frames", site.page("/frames", {"/after"},
                                                 std::string(stalled_image) + iframe("/frame-a") + iframe("/frame-b")));
         site.loopback.page("/frame-a", site.page("/frame-a", {"/decoy"}));
         site.loopback.page("/frame-b", site.page("/frame-b", {"/decoy"}, iframe("/frame-c")));
         site.loopback.page("/frame-c", site.page("/frame-c", {"/decoy"}));
         site.loopback.page("/after", site.page("/after", {"/endless"}));
     },
     "/frames",
     nullptr,
     {"/frames", "/after"},
     "",
     {"/frame-a", "/frame-b", "/frame-c"},
     {"/decoy"}},
    // The blank frames complete at once, as "about:blank": no step. The step
    // comes with the frame added later.
    {"APageWithBlankFrames",
     [](Site& site) {
         site.loopback.page("/blank-frames", site.page("/blank-frames", {"/endless"},
                                                       std::string(stalled_image) + iframe("about:blank") +
                                                           "<iframe></iframe>" + std::string(late_sentinel_frame)));
         site.loopback.page("/sentinel", "<p>sentinel</p>");
     },
     "/blank-frames",
     nullptr,
     {"/blank-frames"},
     "/sentinel",
     {},
     {}},
    {"APageAndItsFrameThatFakeAFramesCompletion",
     [](Site& site) {
         site.loopback.page("/fake", site.page("/fake", {"/endless"},
                                               std::string(stalled_image) + std::string(faked_completion) +
                                                   iframe("/fake-frame") + std::string(late_sentinel_frame)));
         site.loopback.page("/fake-frame", site.page("/fake-frame", {},
                                                     std::string(stalled_frame_image) + std::string(faked_completion)));
         site.loopback.page("/sentinel", "<p>sentinel</p>");
     },
     "/fake",
     nullptr,
     {"/fake"},
     "/sentinel",
     {"/fake-frame"},
     {}},
    {"APageThatStopsItsOwnLoadWhileAnImageStalls",
     [](Site& site) {
         site.loopback.page(
             "/stop", site.page("/stop", {"/after-stop"},
                                std::string(stalled_image) + "<script>setTimeout(() => window.stop(), 100);</script>"));
         site.loopback.page("/after-stop", site.page("/after-stop", {"/endless"}));
     },
     "/stop",
     nullptr,
     {"/stop", "/after-stop"},
     "",
     {},
     {}},
    // The page completes again and again during the step's pause, five
    // times at least; the step leaves it, and none of those runs a step.
    // Play at rest is acted on.
    {"APageThatReloadsItselfEvery50Ms",
     [](Site& site) {
         site.loopback.page("/storm",
                            site.page("/storm", {"/endless"}, "<meta http-equiv=\"refresh\" content=\"0.05\">"));
         site.loopback.page("/restart", site.page("/restart", {"/endless"}));
     },
     "/storm",
     [](const Site& site) { return site.browser_requests_of("/storm") > 5; },
     {"/storm", "/restart"},
     "",
     {},
     {},
     "/restart"},
    // It loads "/elsewhere" during the step's pause; the step then leaves
    // for "/endless", and "/elsewhere" starts nothing.
    {"APageThatSendsItselfElsewhere300MsAfterItsLoad",
     [](Site& site) {
         site.loopback.page("/self", site.page("/self", {"/endless"},
                                               "<script>addEventListener('load', () => setTimeout(() =>"
                                               " location.href = '/elsewhere', 300));</script>"));
         site.loopback.page("/elsewhere", site.page("/elsewhere", {"/decoy"}, std::string(loaded_beacon)));
     },
     "/self",
     [](const Site& site) { return site.loopback.requested("/loaded", true); },
     {"/self"},
     "",
     {"/elsewhere"},
     {"/decoy"}},
};

// One row walked in a window of its own; each pick is the newest candidate.
class CompletionWalk {
public:
    explicit CompletionWalk(const WalkRow& row) : m_sleeper(row.first_pause_until ? 1 : 0)
    {
        row.serve(site);
        if (row.first_pause_until)
            run_when([this, until = row.first_pause_until] { return m_sleeper.holding && until(site); },
                     [this] { m_sleeper.open(); });
        m_window->present();
        EXPECT_TRUE(iterate_until([this] { return m_window->get_child()->get_width() > 0; }));
        play_from(row.start);
    }

    // As a user does it: edits the start address, clicks Play.
    void play_from(std::string_view path)
    {
        widget_named<Gtk::Entry>(*m_window, "Text2").set_text(site.loopback.address(path));
        click(widget_named<Gtk::Widget>(*m_window, "Play"));
    }

    bool resting_on(std::string_view path) const
    {
        const std::string caption = widget_named<Gtk::Inscription>(*m_window, "Label1").get_text();
        const std::string destination = widget_named<Gtk::Entry>(*m_window, "Text2").get_text();
        return caption == status::redirecting && destination == site.loopback.address(path) &&
               site.loopback.requested(path, true);
    }

    Site site;

private:
    GatedSleeper m_sleeper;
    RepeatingRandom m_random{{0.999F}};
    std::unique_ptr<Form1Window> m_window = std::make_unique<Form1Window>(m_sleeper, m_random);
};

class CompletionWalkTest : public ::testing::TestWithParam<WalkRow> {};

TEST_P(CompletionWalkTest, StepsRunForEachCompletedDocumentOfThePageTheBrowserIsOn)
{
    const WalkRow& row = GetParam();
    CompletionWalk walk(row);
    const Site& site = walk.site;
    const auto rested = [&](std::size_t steps) {
        return iterate_until([&] { return walk.resting_on("/endless") && site.fetches().size() >= steps; }, 30s);
    };
    if (!row.played_at_rest.empty()) {
        ASSERT_TRUE(rested(1)) << site.log();
        walk.play_from(row.played_at_rest);
        EXPECT_TRUE(iterate_until([&] { return site.loopback.requested(row.played_at_rest, true); }));
    }
    ASSERT_TRUE(rested(row.fetches.size())) << site.log();
    EXPECT_EQ(site.fetches(), row.fetches) << site.log();
    if (!row.first_fetch_after.empty()) {
        EXPECT_TRUE(site.requested_before_first_fetch(row.first_fetch_after)) << site.log();
    }
    for (const std::string& path : row.loaded_by_browser)
        EXPECT_TRUE(site.loopback.requested(path, true)) << path;
    for (const std::string& path : row.never_requested) {
        EXPECT_FALSE(site.loopback.requested(path, true)) << path;
        EXPECT_FALSE(site.loopback.requested(path, false)) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, CompletionWalkTest, ::testing::ValuesIn(walk_rows),
                         [](const ::testing::TestParamInfo<WalkRow>& row) { return std::string(row.param.name); });

} // namespace
} // namespace wendaro::testing
