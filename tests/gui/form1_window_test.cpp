/*
 * Drives the real window over pages served on the loopback, and checks what the controls show and
 * which requests reach the server. The fixture presents the window and waits for its first layout;
 * a test then sets up its pages, enters a start address, clicks Play and runs the main loop until
 * a condition holds. A page whose load never ends brings the walk to rest, which gives the tests
 * of clicks, Play and Tab a known point to act at. Pages have to be in place before the walk
 * reaches them.
 */
#include "app/source_view/source_view.h"
#include "app/window/form1_window.h"
#include "platform/webkit/process_tree.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/window_doubles.h"
#include "tests/gui/fresh_home.h"
#include "tests/support/loopback_site.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/main_loop.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;
using Entries = std::vector<std::string>;

// Members are built in the order declared and destroyed in reverse: the window comes last because
// it is given the sleeper and the random source, and so it goes before they do.
class Form1WindowTest : public ::testing::Test {
protected:
    Form1WindowTest()
    {
        // After the window's own handler: a load counts once the window has handled it.
        g_signal_connect(control("WebBrowser1").gobj(), "load-changed", G_CALLBACK(count_finished_load),
                         &loads_finished);
        // The controls have no size until the loop has run a first layout; clicks and bounds need
        // one, so the constructor waits for it.
        window->present();
        EXPECT_TRUE(iterate_until([this] { return client_area().get_width() > 0; }));
    }

    Gtk::Widget& control(std::string_view name) { return widget_named<Gtk::Widget>(*window, name); }
    Gtk::Widget& client_area() { return *window->get_child(); }
    std::string entry_text(std::string_view name) { return widget_named<Gtk::Entry>(*window, name).get_text(); }
    std::string caption() { return widget_named<Gtk::Inscription>(*window, "Label1").get_text(); }
    std::string source() { return widget_named<SourceView>(*window, "Text1").text(); }
    std::string location()
    {
        // WebKit gives null while the view has no address, and a std::string must not be built
        // from null.
        const char* const uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(control("WebBrowser1").gobj()));
        return uri ? uri : "";
    }

    // A page of the walk: its name, the links given, and links that the
    // extraction must not take.
    std::string walk_page(std::string_view name, const Entries& links)
    {
        // The decoys differ from a link of the walk in one point each: an upper-case tag, single
        // quotes, a relative address. Their paths all start with "/decoy", so one search of the
        // requests finds any that was followed.
        std::string html = "<html><body><p>page " + std::string(name) + "</p>\n";
        html += "<A HREF=\"" + site.address("/decoy-upper") + "\">upper</A>\n";
        html += "<a href='" + site.address("/decoy-single") + "'>single</a>\n";
        html += "<a href=\"/decoy-relative\">relative</a>\n";
        for (const std::string& link : links)
            html += "<a href=\"" + site.address(link) + "\">on</a>\n";
        return html + "</body></html>\n";
    }

    // As a user does it: edits the start address, clicks Play.
    void play_from(std::string_view path)
    {
        widget_named<Gtk::Entry>(*window, "Text2").set_text(site.address(path));
        click(control("Play"));
    }

    // Which of the controls holds the focus, itself or in a widget of its own.
    std::string focused()
    {
        // The focus may sit in an inner widget, as with an entry, whose text part takes it; hence
        // the test for an ancestor. The result is empty when nothing, or something outside these
        // six, holds the focus.
        for (std::string_view name : {"Text1", "WebBrowser1", "Text2", "Play", "List1", "List2"}) {
            Gtk::Widget* const focus = window->get_focus();
            if (focus && (focus == &control(name) || focus->is_ancestor(control(name)))) return std::string(name);
        }
        return {};
    }

    // The controls that the focus passes, in order; a control with parts of
    // its own (the list's rows, the page's links) may take several presses.
    Entries tab_through(std::size_t controls)
    {
        Entries order;
        // A press that stays within the same control adds nothing, and 40 presses bound the loop
        // if the focus gets stuck. Asking for one more control than are shown makes the first come
        // round again at the end.
        for (int press = 0; press < 40 && order.size() < controls; ++press) {
            window->child_focus(Gtk::DirectionType::TAB_FORWARD);
            if (order.empty() || order.back() != focused()) order.push_back(focused());
        }
        return order;
    }

    bool resting_on(std::string_view path)
    {
        // The caption alone is set before the browser's request arrives, and may show while a
        // pause still runs; the three together mean that the step is over and the load under way.
        return caption() == status::redirecting && site.requested(path, true) && !sleeper.pausing;
    }

    // Static, to fit a C signal handler; the last parameter is the address of loads_finished,
    // given when it was connected. WebKit reports a failed load as finished too, so such a load
    // also counts.
    static void count_finished_load(WebKitWebView*, WebKitLoadEvent event, int* finished)
    {
        *finished += event == WEBKIT_LOAD_FINISHED ? 1 : 0;
    }

    LoopbackSite site;
    ShortSleeper sleeper;
    // A draw just under one makes each step pick the newest candidate, the last link of the page
    // just read, so a test sets the route by the order of its links.
    RepeatingRandom random{{0.999F}};
    int loads_finished = 0;
    std::unique_ptr<Form1Window> window = std::make_unique<Form1Window>(sleeper, random);
};

TEST_F(Form1WindowTest, OpensAsTheStartUpPicture)
{
    // An empty container stands for the client area, and places are relative to the container. A
    // font size of 0 leaves the font unchecked.
    struct Expected {
        std::string_view name;
        std::string_view container;
        Gdk::Rectangle place;
        bool shown;
        double font_points;
    } controls[] = {
        {"Play", "", {312, 200, 57, 25}, true, 15.75},
        {"Text2", "", {56, 200, 249, 25}, true, 18},
        {"WebBrowser1", "", {336, 280, 521, 401}, false, 0},
        {"Text1", "", {56, 56, 753, 86}, true, 20.25},
        {"Frame1", "", {40, 32, 697, 449}, true, 0},
        {"List2", "Frame1", {24, 288, 201, 106}, false, 11.25},
        {"List1", "Frame1", {344, 128, 249, 106}, false, 11.25},
        {"Label1", "Frame1", {16, 216, 281, 49}, false, 18},
    };
    EXPECT_EQ(window->get_title(), "Form1");
    EXPECT_EQ(client_area().get_width(), 862);
    EXPECT_EQ(client_area().get_height(), 562);
    for (const Expected& expected : controls) {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(control(expected.name).get_visible(), expected.shown);
        // A hidden widget gets no place in the layout, so everything is shown before measuring,
        // but after its visibility at the start has been checked.
        control(expected.name).set_visible(true);
    }
    // Label1 was hidden until now; its width stays 0 until the new layout has run.
    iterate_until([this] { return control("Label1").get_width() > 0; });
    for (const Expected& expected : controls) {
        SCOPED_TRACE(expected.name);
        Gtk::Widget& widget = control(expected.name);
        Gtk::Widget& container = expected.container.empty() ? client_area() : control(expected.container);
        const Gdk::Rectangle place = bounds_in(widget, container);
        EXPECT_EQ(std::vector({place.get_x(), place.get_y(), place.get_width(), place.get_height()}),
                  std::vector({expected.place.get_x(), expected.place.get_y(), expected.place.get_width(),
                               expected.place.get_height()}));
        if (expected.font_points == 0) continue;
        const Pango::FontDescription font = widget.get_pango_context()->get_font_description();
        // GTK gives the size in pixels, at 96 pixels to the inch.
        const double points = font.get_size() / double(PANGO_SCALE) * (font.get_size_is_absolute() ? 0.75 : 1);
        // For Play, 21 pixels are 21 * 0.75 = 15.75 points; for Text1, 27 pixels are 20.25.
        EXPECT_DOUBLE_EQ(points, expected.font_points);
        EXPECT_EQ(font.get_family(), "Script,TeX Gyre Chorus,cursive");
        EXPECT_EQ(font.get_weight(), Pango::Weight::NORMAL);
    }
}

TEST_F(Form1WindowTest, ShowsThePromptTheStartAddressAndTheCaptionsAlsoOnceTheBlankPageHasCompleted)
{
    // The blank page's load must not be taken for a step of the walk: what follows would then show
    // a page's source and a status instead of the prompt and "Label1".
    ASSERT_TRUE(iterate_until([this] { return loads_finished == 1; }));
    EXPECT_STREQ(webkit_web_view_get_uri(WEBKIT_WEB_VIEW(control("WebBrowser1").gobj())), "about:blank");
    EXPECT_FALSE(control("Label1").get_visible());
    EXPECT_FALSE(control("List1").get_visible());
    EXPECT_EQ(source(), "Please choose URL and click on Play!\r\n");
    EXPECT_EQ(entry_text("Text2"), "http://info.cern.ch");
    EXPECT_EQ(control("Text2").get_tooltip_text(), "Play!");
    EXPECT_EQ(caption(), "Label1");
    EXPECT_EQ(dynamic_cast<Gtk::Button&>(control("Play")).get_label(), "Play");
    auto* const frame = GTK_FRAME(first_descendant_of_type(control("Frame1"), GTK_TYPE_FRAME)->gobj());
    EXPECT_STREQ(gtk_frame_get_label(frame), "Wendaro");
}

TEST_F(Form1WindowTest, WalksOnlyTheLinksTheExtractionTakesAndBacktracksFromALinklessPage)
{
    const Entries chain = {"/p0", "/p1", "/p2", "/p3", "/p4", "/p5", "/end"};
    // Seven pages make six links: each page leads to the one after it, and "/end" has none.
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        site.page(chain[i], walk_page(chain[i], {chain[i + 1]}));
    site.page("/end", walk_page("/end", {}));
    struct Step {
        std::string Text2;
        std::string caption;
        std::string source;
        std::size_t candidates;
    };
    std::vector<Step> steps;
    // Each step's end as the window shows it, also of a step that the next
    // page's, loaded at once, follows before the loop is back here.
    sigc::connection step_ends =
        widget_named<Gtk::Inscription>(*window, "Label1").property_text().signal_changed().connect([&] {
            // The limit keeps out the steps that follow the backtracking, which go on for as long
            // as the loop runs.
            if (caption() == status::redirecting && steps.size() < chain.size() - 1)
                steps.push_back({entry_text("Text2"), caption(), source(), list_entries(control("List1")).size()});
        });
    bool screenshot_taken = false;
    play_from("/p0");
    iterate_until([&] {
        // The condition is called many times while four steps are recorded; the exchange lets the
        // picture be taken once.
        if (steps.size() == 4 && !std::exchange(screenshot_taken, true))
            save_png(client_area(), std::filesystem::path(WENDARO_TEST_OUTPUT) / "form1-walk.png");
        return steps.size() == chain.size() - 1;
    });
    // The handler refers to locals of this test, which the window outlives. It has to go before
    // the first ASSERT, which may leave the function.
    step_ends.disconnect();
    ASSERT_EQ(steps.size(), chain.size() - 1);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(chain[k]);
        // A step ends showing its own page's source beside the address it picked: for k = 0 the
        // source of "/p0", the address of "/p1" and one candidate. The list grows by one a page.
        EXPECT_EQ(steps[k].Text2, site.address(chain[k + 1]));
        EXPECT_NE(steps[k].source.find("page " + chain[k] + "<"), std::string::npos);
        EXPECT_EQ(steps[k].candidates, k + 1);
        EXPECT_TRUE(site.requested(chain[k], true));
        EXPECT_TRUE(site.requested(chain[k], false));
    }
    // The history holds the six links; the refill copies entries 1 to 5.
    Entries refill;
    // History entry 0 is "/p1", which is chain[1]; entries 1 to 5 are therefore chain[2] to
    // chain[6], "/p2" to "/end".
    for (std::size_t i = 2; i < chain.size(); ++i)
        refill.push_back(site.address(chain[i]));
    EXPECT_TRUE(iterate_until([&] { return list_entries(control("List1")) == refill; }));
    EXPECT_EQ(list_entries(control("List2")).size(), chain.size() - 1);
    EXPECT_FALSE(control("List2").get_visible());
    for (const LoopbackSite::Request& request : site.requests())
        EXPECT_EQ(request.path.find("/decoy"), std::string::npos);
}

TEST_F(Form1WindowTest, KeepsDrawingDuringThePause)
{
    site.page("/p0", walk_page("/p0", {"/p1"}));
    site.page("/p1", walk_page("/p1", {}));
    sleeper.length_ms = 800;
    int frames_in_pause = 0;
    // A tick callback that returns true keeps the frame clock going; without it an unchanged
    // window would have no reason to paint, and the count could be 0 though the loop was free.
    window->add_tick_callback([](const Glib::RefPtr<Gdk::FrameClock>&) { return true; });
    window->get_frame_clock()->signal_paint().connect([&] { frames_in_pause += sleeper.pausing ? 1 : 0; });
    play_from("/p0");
    ASSERT_TRUE(iterate_until([&] { return sleeper.pauses_ended > 0; }));
    // A pause that held up the main loop would let no frame through before it ended.
    EXPECT_GE(frames_in_pause, 1);
}

TEST_F(Form1WindowTest, GoesOnPastAlertsWindowOpeningAndAttachmentsWritingNothing)
{
    site.page("/alert", walk_page("/alert", {"/open"}) + "<script>alert('stop?'); confirm('go?');</script>");
    site.page("/open", walk_page("/open", {"/attach"}) + "<script>window.open('/popup');</script>");
    site.page("/attach", walk_page("/attach", {"/walk.bin"}));
    site.attachment("/walk.bin");
    play_from("/alert");
    // Looks for a request by the transfer after the browser's own for "/walk.bin": proof that the
    // attachment completed as a load and that a further step ran.
    const auto fetched_after_attachment = [&] {
        bool attachment_loaded = false;
        for (const LoopbackSite::Request& request : site.requests()) {
            if (attachment_loaded && !request.by_browser()) return true;
            attachment_loaded = attachment_loaded || (request.path == "/walk.bin" && request.by_browser());
        }
        return false;
    };
    EXPECT_TRUE(iterate_until(fetched_after_attachment));
    // That "/open" and "/attach" were fetched shows that neither the dialogs nor the window
    // opening held up the page before.
    EXPECT_TRUE(site.requested("/open", false));
    EXPECT_TRUE(site.requested("/attach", false));
    EXPECT_FALSE(site.requested("/popup", true));
    EXPECT_EQ(Gtk::Window::list_toplevels().size(), 1U);
    EXPECT_EQ(files_written_under_home("an attachment"), Entries{});
}

// The browser shows the dead link's error page at its address; the fetch of
// that address fails, and the walk goes on with the page before's links.
TEST_F(Form1WindowTest, ADeadLinkCompletesAndTheWalkGoesOnWithTheLinksOfThePageBefore)
{
    const RefusingPort refusing;
    const std::string dead = refusing.address("/gone");
    site.page("/before", "<p>page /before</p><a href=\"" + dead + "\">gone</a>");
    play_from("/before");
    // Each step picks the dead link again, and the walk goes on so for good.
    ASSERT_TRUE(iterate_until([&] { return sleeper.pauses_ended >= 3; }));
    EXPECT_EQ(entry_text("Text2"), dead);
    EXPECT_EQ(location(), dead);
    // One fetch, though later steps pick from its links again: they are kept, not read anew.
    EXPECT_EQ(site.fetches_of("/before"), 1);
    EXPECT_NE(source().find("page /before"), std::string::npos);
}

std::vector<pid_t> web_processes()
{
    std::vector<pid_t> found = descendants(getpid());
    std::erase_if(found, [](pid_t pid) { return !is_web_process(pid); });
    return found;
}

// Compares the web processes alive during the large page's step with those alive two pages later;
// none may be left. Filling the arrays makes the memory really used, and window.kept holds it
// against garbage collection.
TEST_F(Form1WindowTest, AWebProcessGrownLargeIsRenewedBetweenTwoStepsLosingNoLoad)
{
    // 300 MB that the page keeps: its process is past the size at which it
    // is renewed.
    const std::string large = walk_page("/large", {"/after"}) +
                              "<script>window.kept = [];"
                              "for (let i = 0; i < 300; ++i) kept.push(new Uint8Array(1 << 20).fill(1));</script>";
    // The web processes as the step on the large page fetches it, before
    // its pick sends the browser on.
    std::mutex mutex;
    // Written on a thread of the server and read by the test, hence the mutex.
    std::vector<pid_t> during_large;
    site.route("/large", [&](const httplib::Request& request, httplib::Response& response) {
        if (!LoopbackSite::Request{request.path, request.get_header_value("User-Agent")}.by_browser()) {
            const std::lock_guard lock(mutex);
            during_large = web_processes();
        }
        response.set_content(large, "text/html");
    });
    site.page("/after", walk_page("/after", {"/endless"}));
    site.endless("/endless");
    play_from("/large");
    ASSERT_TRUE(iterate_until([&] { return resting_on("/endless"); }));
    const std::lock_guard lock(mutex);
    // With no process recorded the loop below would pass without checking anything.
    ASSERT_FALSE(during_large.empty());
    const std::vector<pid_t> at_rest = web_processes();
    for (const pid_t renewed : during_large)
        EXPECT_EQ(std::count(at_rest.begin(), at_rest.end(), renewed), 0) << renewed;
    EXPECT_EQ(site.fetches_of("/large"), 1);
    EXPECT_EQ(site.fetches_of("/after"), 1);
}

// The walk rests while the browser loads a page that never ends: then the
// user's actions are acted on.
class RestingWalkTest : public Form1WindowTest {
protected:
    RestingWalkTest()
    {
        // "/endless" is the newer of the hub's links, so the walk goes there at once and rests
        // with two rows listed, "/target" and "/endless".
        site.page("/hub", walk_page("/hub", {"/target", "/endless"}));
        site.page("/target", walk_page("/target", {"/endless"}));
        site.page("/restart", walk_page("/restart", {"/endless"}));
        site.endless("/endless");
        widget_named<Gtk::Inscription>(*window, "Label1").property_text().signal_changed().connect([this] {
            captions.push_back(caption());
        });
        play_from("/hub");
        EXPECT_TRUE(iterate_until([this] { return resting_on("/endless"); }));
    }

    // The row's own label, where a user clicks.
    Gtk::Widget& row(std::size_t index)
    {
        // Collected anew at each call, because a list view makes and reuses its row widgets as it
        // changes. An index past the last label throws.
        std::vector<Gtk::Widget*> labels;
        collect_labels(control("List1"), labels);
        return *labels.at(index);
    }

    static void collect_labels(Gtk::Widget& root, std::vector<Gtk::Widget*>& labels)
    {
        if (GTK_IS_LABEL(root.gobj())) labels.push_back(&root);
        for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
            collect_labels(*child, labels);
    }

    guint selected_row()
    {
        // The cast relies on the list's model being a single selection; with nothing selected the
        // result is GTK_INVALID_LIST_POSITION.
        auto* const view = GTK_LIST_VIEW(first_descendant_of_type(control("List1"), GTK_TYPE_LIST_VIEW)->gobj());
        return gtk_single_selection_get_selected(GTK_SINGLE_SELECTION(gtk_list_view_get_model(view)));
    }

    Entries captions;
};

TEST_F(RestingWalkTest, AClickOnAListedLinkLoadsItOnceAlsoWhenItIsSelected)
{
    // The order matters: the step on "/target" adds a second "/endless" as row 2 and selects it,
    // which is the selected row that the second case clicks.
    struct Case {
        std::size_t row;
        std::string_view loads;
    } cases[] = {{0, "/target"}, {2, "/endless"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.loads);
        captions.clear();
        click(row(test.row));
        EXPECT_TRUE(iterate_until([&] { return caption() == status::loading_yours; }));
        EXPECT_TRUE(iterate_until([&] { return location() == site.address(test.loads); }));
        EXPECT_EQ(captions, (Entries{std::string(status::loading_clicked), std::string(status::loading_yours)}));
        if (test.loads == "/target") {
            // The browser's first request for "/endless" still counts here; it is the caption,
            // changed by the click, that shows when the walk rests again.
            EXPECT_TRUE(iterate_until([&] { return site.requested("/target", false) && resting_on("/endless"); }));
            // The view shows the step's pick within half a frame.
            EXPECT_TRUE(iterate_until([&] { return selected_row() == 2U; }));
            EXPECT_EQ(site.fetches_of("/target"), 1);
        }
    }
}

TEST_F(RestingWalkTest, PlayDuringAWalkStartsAgainFromTheStartAddressKeepingTheLists)
{
    const Entries before = list_entries(control("List1"));
    play_from("/restart");
    EXPECT_TRUE(iterate_until([&] { return site.requested("/restart", false) && resting_on("/endless"); }));
    const Entries after = list_entries(control("List1"));
    // Has to hold before the next line, which takes as many entries from the new list as the old
    // one had.
    ASSERT_GT(after.size(), before.size());
    EXPECT_EQ(Entries(after.begin(), after.begin() + static_cast<long>(before.size())), before);
    EXPECT_EQ(entry_text("Text2"), site.address("/endless"));
    // The load that Play replaced completes nothing: one step, one fetch.
    EXPECT_EQ(site.fetches_of("/restart"), 1);
}

TEST_F(RestingWalkTest, TabMovesAlongTheTabIndexOverTheShownControls)
{
    window->set_focus(control("Play"));
    // Five controls are shown, so the sixth stop is the first again; List2 is hidden and gets no
    // stop.
    EXPECT_EQ(tab_through(6), (Entries{"List1", "Text1", "WebBrowser1", "Text2", "Play", "List1"}));
}

TEST_F(Form1WindowTest, StartsWithTheFocusOnThePageSourceAndTabsOverTheShownControls)
{
    // No walk has begun, so the lists and the browser are hidden and three presses come back to
    // the start.
    EXPECT_EQ(focused(), "Text1");
    EXPECT_EQ(tab_through(3), (Entries{"Text2", "Play", "Text1"}));
}

} // namespace
} // namespace wendaro::testing
