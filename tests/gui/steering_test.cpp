// The user steers a walk in progress over pages that answer as the web
// does, with a delay: what they do while a step fetches or pauses takes
// effect, exactly once, and the walk goes on from there. The moment of each
// act is made exact by holding the step's fetch at the server, or its pause.
#include "app/source_view/source_view.h"
#include "app/window/form1_window.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/window_doubles.h"
#include "tests/support/loopback_site.h"
#include "tests/support/main_loop.h"
#include "walk/status_texts.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;
using Entries = std::vector<std::string>;

// As pages of the real web answer, give or take.
constexpr auto answer_delay = 100ms;

// A door that the server's handler waits at until the test opens it.
class Gate {
public:
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_waiting = true;
        m_opened.wait(lock, [this] { return m_open; });
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }
    bool waiting()
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting && !m_open;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_waiting = false;
    bool m_open = false;
};

// Pages on one line each, so that the page source has lines to scroll.
std::string page(const LoopbackSite& site, std::string_view name, const Entries& links, std::string_view more = "")
{
    std::string html = "<html><body><p>page " + std::string(name) + "</p>\n";
    for (const std::string& link : links)
        html += "<a href=\"" + site.address(link) + "\">" + link + "</a>\n";
    return html + std::string(more) + "</body></html>\n";
}

// Serves body at path after the delay; the transfer's request waits at the
// gate first, when one is given.
void serve(LoopbackSite& site, const std::string& path, std::string body, Gate* transfer_gate = nullptr)
{
    site.route(path,
               [body = std::move(body), transfer_gate](const httplib::Request& request, httplib::Response& response) {
                   const bool by_browser =
                       LoopbackSite::Request{request.path, request.get_header_value("User-Agent")}.by_browser();
                   if (transfer_gate && !by_browser) transfer_gate->wait();
                   std::this_thread::sleep_for(answer_delay);
                   response.set_content(body, "text/html; charset=utf-8");
               });
}

Entries numbered(std::string_view prefix, int count)
{
    Entries paths;
    for (int i = 0; i < count; ++i)
        paths.push_back(std::string(prefix) + std::to_string(i));
    return paths;
}

// The two steps' moments at which the user acts.
enum class Moment { fetch, pause };

// Play from /start, whose step goes to /hub, its last link. The user acts
// during the step on /hub, which would go on to /picked. Every page the
// user may go to leads to /after, which never answers: the walk rests there.
class SteeringWalk {
public:
    SteeringWalk(Moment moment, std::string_view hub_more) : m_sleeper(moment == Moment::pause ? 2 : 0)
    {
        Entries start_links = numbered("/l", 30);
        start_links.push_back("/hub");
        serve(site, "/start", page(site, "/start", start_links));
        Entries hub_links = numbered("/h", 5);
        hub_links.push_back("/picked");
        serve(site, "/hub", page(site, "/hub", hub_links, hub_more), moment == Moment::fetch ? &m_fetch : nullptr);
        for (const std::string& path : numbered("/l", 30))
            serve(site, path, page(site, path, {"/after"}));
        for (const char* path : {"/picked", "/played", "/user-link", "/user-blank", "/user-middle"})
            serve(site, path, page(site, path, {"/after"}));
        site.endless("/after");
        widget_named<Gtk::Button>(*m_window, "Play").signal_clicked().connect([this] { ++plays; });
        m_window->present();
        EXPECT_TRUE(iterate_until([this] { return m_window->get_child()->get_width() > 0; }));
        widget_named<Gtk::Entry>(*m_window, "Text2").set_text(site.address("/start"));
        click(control("Play"));
    }

    // Runs act, from inside the step, once the step holds at the moment;
    // then lets the step go on.
    void when_held(const std::function<void()>& act)
    {
        run_when([this] { return m_fetch.waiting() || m_sleeper.holding; },
                 [this, act] {
                     act();
                     m_fetch.open();
                     m_sleeper.open();
                     acted = true;
                 });
    }

    bool resting_on(std::string_view path) const
    {
        return caption() == status::redirecting && text2() == site.address(path) && site.requested(path, true);
    }

    Gtk::Widget& control(std::string_view name) { return widget_named<Gtk::Widget>(*m_window, name); }
    std::string caption() const { return widget_named<Gtk::Inscription>(*m_window, "Label1").get_text(); }
    std::string text2() const { return widget_named<Gtk::Entry>(*m_window, "Text2").get_text(); }
    std::string source() const { return widget_named<SourceView>(*m_window, "Text1").text(); }
    SourceView& text1() { return widget_named<SourceView>(*m_window, "Text1"); }

    int browser_requests_of(std::string_view path) const
    {
        const std::vector<LoopbackSite::Request> requests = site.requests();
        return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const LoopbackSite::Request& r) {
            return r.by_browser() && r.path == path;
        }));
    }

    // The rows of List1 that the list shows whole, from the top down.
    std::vector<Gtk::Label*> visible_rows()
    {
        Gtk::Widget& list = control("List1");
        std::vector<Gtk::Label*> rows;
        collect_labels(list, rows);
        std::erase_if(rows, [&](Gtk::Label* row) {
            const Gdk::Rectangle place = bounds_in(*row, list);
            // Rows just made, not laid out yet, are not shown either.
            if (!row->get_mapped() || place.get_height() == 0) return true;
            return place.get_y() < 0 || place.get_y() + place.get_height() > list.get_height();
        });
        std::sort(rows.begin(), rows.end(), [&](Gtk::Label* a, Gtk::Label* b) {
            return bounds_in(*a, list).get_y() < bounds_in(*b, list).get_y();
        });
        return rows;
    }

    guint selected_row()
    {
        auto* const view = GTK_LIST_VIEW(first_descendant_of_type(control("List1"), GTK_TYPE_LIST_VIEW)->gobj());
        return gtk_single_selection_get_selected(GTK_SINGLE_SELECTION(gtk_list_view_get_model(view)));
    }

    LoopbackSite site;
    int plays = 0;
    bool acted = false;
    // What the act expects: the source it copied, where a scroll started.
    std::string copied;
    double scrolled_from = 0;

private:
    static void collect_labels(Gtk::Widget& root, std::vector<Gtk::Label*>& labels)
    {
        if (auto* const label = dynamic_cast<Gtk::Label*>(&root)) labels.push_back(label);
        for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
            collect_labels(*child, labels);
    }

    Gate m_fetch;
    GatedSleeper m_sleeper;
    RepeatingRandom m_random{{0.999F}};
    std::unique_ptr<Form1Window> m_window = std::make_unique<Form1Window>(m_sleeper, m_random);
};

// Across the whole page, so that a click on the pane's middle hits it; a
// beacon, which outlives the page, tells the test that the page has had the
// click.
std::string whole_page_link(std::string_view attributes, std::string_view beacon)
{
    return "<a " + std::string(attributes) + " onmousedown=\"navigator.sendBeacon('" + std::string(beacon) +
           "')\" style=\"position: fixed; inset: 0\">go</a>";
}

// One act of the user's, made while the step holds.
struct Act {
    std::string_view name;
    std::string hub_more;                          // what /hub holds besides its links
    std::function<void(SteeringWalk&)> make;       // as the user makes it
    std::function<bool(SteeringWalk&)> made;       // the toolkit or the page has had it
    std::string_view loads;                        // where it sends the browser; "": nowhere
    std::function<bool(SteeringWalk&)> held_after; // what the act leaves standing at rest
};

const Act acts[] = {
    {"TypeAnAddressAndPressPlay", "",
     [](SteeringWalk& walk) {
         click(walk.control("Text2"));
         press_key(walk.control("Text2"), XK_a, XK_Control_L);
         type_text(walk.control("Text2"), walk.site.address("/played"));
         click(walk.control("Play"));
     },
     // The second press: the first started the walk.
     [](SteeringWalk& walk) { return walk.plays == 2; }, "/played",
     // The address typed was taken: the steps write their destinations again.
     [](SteeringWalk& walk) { return walk.text2() == walk.site.address("/after"); }},
    {"ScrollTheListAndClickItsSecondVisibleEntry", "",
     [](SteeringWalk& walk) {
         scroll(walk.control("List1"), -40);
         const auto scrolled = dynamic_cast<Gtk::ScrolledWindow&>(walk.control("List1")).get_vadjustment();
         ASSERT_TRUE(iterate_until([&] { return scrolled->get_value() == 0; }));
         wait_for_frame(walk.control("List1"));
         Gtk::Label& second = *walk.visible_rows().at(1);
         ASSERT_EQ(std::string(second.get_text()), walk.site.address("/l1"));
         click(second);
     },
     [](SteeringWalk& walk) { return walk.selected_row() == 1; }, "/l1", nullptr},
    {"ClickALinkInThePage", whole_page_link("href=\"/user-link\"", "/link-clicked"),
     [](SteeringWalk& walk) { click(walk.control("WebBrowser1")); },
     [](SteeringWalk& walk) { return walk.site.requested("/link-clicked", true); }, "/user-link", nullptr},
    {"ClickALinkThatAsksForANewWindow", whole_page_link("href=\"/user-blank\" target=\"_blank\"", "/blank-clicked"),
     [](SteeringWalk& walk) { click(walk.control("WebBrowser1")); },
     [](SteeringWalk& walk) { return walk.site.requested("/blank-clicked", true); }, "/user-blank",
     [](SteeringWalk&) { return Gtk::Window::list_toplevels().size() == 1; }},
    {"MiddleClickALinkInThePage", whole_page_link("href=\"/user-middle\"", "/middle-clicked"),
     [](SteeringWalk& walk) { middle_click(walk.control("WebBrowser1")); },
     [](SteeringWalk& walk) { return walk.site.requested("/middle-clicked", true); }, "/user-middle",
     [](SteeringWalk&) { return Gtk::Window::list_toplevels().size() == 1; }},
    {"SelectAllAndCopyThePageSource", "",
     [](SteeringWalk& walk) {
         walk.copied = walk.source();
         Gtk::Widget& area = walk.text1().text_area();
         click(area);
         press_key(area, XK_a, XK_Control_L);
         press_key(area, XK_c, XK_Control_L);
     },
     [](SteeringWalk& walk) { return clipboard_text(walk.control("Text1")) == walk.copied; }, "",
     [](SteeringWalk& walk) { return walk.copied.find("page /") != std::string::npos; }},
    {"ScrollThePageSource", "",
     [](SteeringWalk& walk) {
         walk.scrolled_from = walk.text1().get_vadjustment()->get_value();
         scroll(walk.text1(), 3);
     },
     [](SteeringWalk& walk) { return walk.text1().get_vadjustment()->get_value() > walk.scrolled_from; }, "", nullptr},
};

using Row = std::tuple<Act, Moment>;

class SteeringTest : public ::testing::TestWithParam<Row> {};

TEST_P(SteeringTest, TheActTakesEffectOnceAndTheWalkGoesOn)
{
    const auto& [act, moment] = GetParam();
    SteeringWalk walk(moment, act.hub_more);
    walk.when_held([&] {
        act.make(walk);
        EXPECT_TRUE(iterate_until([&] { return act.made(walk); })) << "the act was not made";
    });
    ASSERT_TRUE(iterate_until([&] { return walk.acted && walk.resting_on("/after"); }, 30s))
        << "the walk does not go on to its rest";
    if (act.loads.empty()) {
        EXPECT_EQ(walk.site.fetches_of("/picked"), 1);
    } else {
        EXPECT_EQ(walk.browser_requests_of(act.loads), 1);
        EXPECT_EQ(walk.site.fetches_of(act.loads), 1);
        // The step's own navigation came first; the user's replaced it.
        EXPECT_EQ(walk.site.fetches_of("/picked"), 0);
    }
    if (act.held_after) {
        EXPECT_TRUE(act.held_after(walk));
    }
}

std::string row_name(const ::testing::TestParamInfo<Row>& row)
{
    const auto& [act, moment] = row.param;
    return std::string(act.name) + (moment == Moment::fetch ? "DuringTheFetch" : "DuringThePause");
}

void PrintTo(const Row& row, std::ostream* out)
{
    *out << std::get<0>(row).name;
}

// One test a row, each in a process of its own.
INSTANTIATE_TEST_SUITE_P(Acts, SteeringTest,
                         ::testing::Combine(::testing::ValuesIn(acts), ::testing::Values(Moment::fetch, Moment::pause)),
                         row_name);

// When the user turns the wheel over List1 and clicks its first visible
// row: in the step's fetch, in its pause, or right after its pick has
// selected a row far below (the wheel turned in the pause, the click once
// the pick shows).
enum class ListMoment { fetch, pause, after_pick };

class SteeringListTest : public ::testing::TestWithParam<ListMoment> {};

// The list holds still under the user's hand: the row clicked is the row
// loaded. Once the pointer has left and two seconds have passed, the list
// shows the walk's selection again.
TEST_P(SteeringListTest, TheRowClickedAfterTheWheelIsTheRowLoadedAndTheListFollowsOnceLeft)
{
    const ListMoment moment = GetParam();
    SteeringWalk walk(moment == ListMoment::fetch ? Moment::fetch : Moment::pause, "");
    Gtk::Widget& list = walk.control("List1");
    std::string clicked;
    const auto click_first_visible_row = [&] {
        Gtk::Label& first = *walk.visible_rows().at(0);
        clicked = first.get_text();
        click(first);
    };
    walk.when_held([&] {
        scroll(list, -40);
        const auto scrolled = dynamic_cast<Gtk::ScrolledWindow&>(list).get_vadjustment();
        ASSERT_TRUE(iterate_until([&] { return scrolled->get_value() == 0; }));
        wait_for_frame(list);
        if (moment != ListMoment::after_pick) click_first_visible_row();
    });
    ASSERT_TRUE(iterate_until([&] { return walk.acted; })) << "the step does not hold";
    if (moment == ListMoment::after_pick) {
        // /hub's pick, the last of its rows, or the one after it.
        const guint picked = 36;
        ASSERT_TRUE(iterate_until([&] {
            const guint selected = walk.selected_row();
            return selected != GTK_INVALID_LIST_POSITION && selected >= picked;
        }));
        wait_for_frame(list);
        click_first_visible_row();
    }
    ASSERT_EQ(clicked, walk.site.address("/l0")) << "the list was not at its top";
    ASSERT_TRUE(iterate_until([&] { return walk.site.fetches_of("/l0") == 1 && walk.resting_on("/after"); }))
        << "the row clicked is not the row loaded";
    EXPECT_EQ(walk.browser_requests_of("/l0"), 1);

    const auto shows_the_selection = [&] {
        const std::vector<Gtk::Label*> rows = walk.visible_rows();
        return std::any_of(rows.begin(), rows.end(), [&](Gtk::Label* row) {
            return std::string(row->get_text()) == walk.site.address("/after");
        });
    };
    EXPECT_FALSE(shows_the_selection()) << "the list followed the walk under the user's hand";
    point_at(walk.control("Text1"));
    const auto left = std::chrono::steady_clock::now();
    ASSERT_TRUE(iterate_until(shows_the_selection)) << "the list does not follow the walk once left";
    EXPECT_GE(std::chrono::steady_clock::now() - left, 2s);
}

INSTANTIATE_TEST_SUITE_P(Moments, SteeringListTest,
                         ::testing::Values(ListMoment::fetch, ListMoment::pause, ListMoment::after_pick),
                         [](const ::testing::TestParamInfo<ListMoment>& moment) {
                             switch (moment.param) {
                             case ListMoment::fetch:
                                 return std::string("InTheFetch");
                             case ListMoment::pause:
                                 return std::string("InThePause");
                             case ListMoment::after_pick:
                                 break;
                             }
                             return std::string("RightAfterAPick");
                         });

// How the user selects the start address to type over it.
struct Selection {
    std::string_view name;
    std::function<void(Gtk::Widget& text2)> make;
};

const Selection selections[] = {
    {"TripleClick", [](Gtk::Widget& text2) { triple_click(text2); }},
    {"ClickAndCtrlA",
     [](Gtk::Widget& text2) {
         click(text2);
         press_key(text2, XK_a, XK_Control_L);
     }},
};

using AddressRow = std::tuple<Selection, Moment>;

class SteeringAddressTest : public ::testing::TestWithParam<AddressRow> {};

// The user selects the start address while a step holds, and types a new
// address once the walk has gone on and written its destinations: what the
// user selected stays theirs, and the browser asks for exactly the address
// typed.
TEST_P(SteeringAddressTest, ASelectionBeforeTheStepsWriteKeepsTheBoxForWhatIsTypedAfterIt)
{
    const auto& [selection, moment] = GetParam();
    SteeringWalk walk(moment, "");
    auto& text2 = dynamic_cast<Gtk::Entry&>(walk.control("Text2"));
    walk.when_held([&] {
        selection.make(text2);
        int start = 0;
        int end = 0;
        ASSERT_TRUE(iterate_until([&] { return text2.get_selection_bounds(start, end) && end > start; }))
            << "nothing is selected";
    });
    ASSERT_TRUE(iterate_until([&] {
        return walk.acted && walk.site.requested("/after", true) && walk.caption() == status::redirecting;
    })) << "the walk does not go on to its rest";
    const std::string typed = walk.site.address("/played");
    type_text(text2, typed);
    click(walk.control("Play"));
    ASSERT_TRUE(iterate_until([&] { return walk.site.fetches_of("/played") == 1; })) << walk.text2();
    Entries asked_with_the_typed;
    for (const LoopbackSite::Request& request : walk.site.requests())
        if (request.by_browser() && request.path.find("/played") != std::string::npos)
            asked_with_the_typed.push_back(request.path);
    EXPECT_EQ(asked_with_the_typed, Entries{"/played"});
}

std::string address_row_name(const ::testing::TestParamInfo<AddressRow>& row)
{
    const auto& [selection, moment] = row.param;
    return std::string(selection.name) + (moment == Moment::fetch ? "DuringTheFetch" : "DuringThePause");
}

INSTANTIATE_TEST_SUITE_P(Selections, SteeringAddressTest,
                         ::testing::Combine(::testing::ValuesIn(selections),
                                            ::testing::Values(Moment::fetch, Moment::pause)),
                         address_row_name);

void PrintTo(ListMoment moment, std::ostream* out)
{
    *out << static_cast<int>(moment);
}

void PrintTo(const AddressRow& row, std::ostream* out)
{
    *out << std::get<0>(row).name;
}

// The user clicks a listed link while the step on a page without links
// fetches it; the step's backtrack then empties the list (the history has
// too few entries for its refill to copy one). The click loads the entry
// clicked all the same.
TEST(SteeringBacktrackTest, AClickKeptAcrossABacktrackThatEmptiesTheListLoadsTheEntryClicked)
{
    LoopbackSite site;
    Gate fetch;
    serve(site, "/start", page(site, "/start", {"/clicked", "/other", "/dead-end"}));
    serve(site, "/dead-end", page(site, "/dead-end", {}), &fetch);
    serve(site, "/clicked", page(site, "/clicked", {"/after"}));
    site.endless("/after");
    ShortSleeper sleeper;
    // The newest link, then a refill bound under 1 from three entries.
    RepeatingRandom random{{0.999F, 0.1F}};
    Form1Window window(sleeper, random);
    window.present();
    ASSERT_TRUE(iterate_until([&] { return window.get_child()->get_width() > 0; }));
    Entries captions;
    auto& label = widget_named<Gtk::Inscription>(window, "Label1");
    label.property_text().signal_changed().connect([&] { captions.push_back(label.get_text()); });
    widget_named<Gtk::Entry>(window, "Text2").set_text(site.address("/start"));
    click(widget_named<Gtk::Widget>(window, "Play"));
    Gtk::Widget& list = widget_named<Gtk::Widget>(window, "List1");
    auto* const view = GTK_LIST_VIEW(first_descendant_of_type(list, GTK_TYPE_LIST_VIEW)->gobj());
    const auto selected = [view] {
        return gtk_single_selection_get_selected(GTK_SINGLE_SELECTION(gtk_list_view_get_model(view)));
    };
    std::string clicked;
    // From inside the step on the dead end, which holds at its fetch.
    run_when([&] { return fetch.waiting(); },
             [&] {
                 auto& first = dynamic_cast<Gtk::Label&>(*first_descendant_of_type(list, GTK_TYPE_LABEL));
                 clicked = first.get_text();
                 click(first);
                 EXPECT_TRUE(iterate_until([&] { return selected() == 0; })) << "the click was not made";
                 fetch.open();
             });
    ASSERT_TRUE(iterate_until([&] { return !clicked.empty(); })) << "the step on the dead end does not fetch";
    ASSERT_EQ(clicked, site.address("/clicked"));
    EXPECT_TRUE(iterate_until([&] { return site.requested("/clicked", true); })) << "the click was dropped";
    EXPECT_EQ(site.fetches_of("/dead-end"), 1);
    EXPECT_TRUE(iterate_until([&] {
        return std::find(captions.begin(), captions.end(), status::no_luck) != captions.end();
    })) << "the backtrack left something to pick";
}

// A walk that goes on by itself from /c0 to /c1 and on, a step every few
// hundred milliseconds, while the user types a new address.
class TypingWalk {
public:
    TypingWalk()
    {
        site.fallback([this](const httplib::Request& request, httplib::Response& response) {
            std::this_thread::sleep_for(answer_delay);
            const int next = request.path.starts_with("/c") ? std::stoi(request.path.substr(2)) + 1 : 1000;
            response.set_content(page(site, request.path, {"/c" + std::to_string(next)}), "text/html");
        });
        m_window->present();
        EXPECT_TRUE(iterate_until([this] { return m_window->get_child()->get_width() > 0; }));
        auto& text2 = widget_named<Gtk::Entry>(*m_window, "Text2");
        text2.signal_changed().connect([this, &text2] { m_texts_shown.push_back(text2.get_text()); });
        text2.set_text(site.address("/c0"));
        click(control("Play"));
    }

    Gtk::Widget& control(std::string_view name) { return widget_named<Gtk::Widget>(*m_window, name); }
    std::string text2() const { return widget_named<Gtk::Entry>(*m_window, "Text2").get_text(); }
    // Every text that Text2 has shown, in turn: a step's destination shows
    // until the next step's, which may follow at once.
    const Entries& texts_shown() const { return m_texts_shown; }
    int steps() const
    {
        int fetches = 0;
        for (const LoopbackSite::Request& request : site.requests())
            fetches += request.by_browser() ? 0 : 1;
        return fetches;
    }
    bool after_steps(int more)
    {
        const int until = steps() + more;
        return iterate_until([&] { return steps() >= until; });
    }

    LoopbackSite site;

private:
    ShortSleeper m_sleeper;
    RepeatingRandom m_random{{0.999F}};
    std::unique_ptr<Form1Window> m_window = std::make_unique<Form1Window>(m_sleeper, m_random);
    Entries m_texts_shown;
};

TEST(SteeringTypingTest, TheAddressTypedStaysUntilPlayTakesItOrTheFocusLeavesThenTheStepsWriteAgain)
{
    struct Case {
        std::string_view name;
        std::string_view leave_on; // the control the user clicks once done typing
        std::string_view then_at;  // where the steps' destinations go on from
    } cases[] = {{"Play", "Play", "/c1000"}, {"the page source", "Text1", "/c"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TypingWalk walk;
        ASSERT_TRUE(walk.after_steps(1));
        const std::string typed = walk.site.address("/typed");
        const std::string half = typed.substr(0, typed.size() / 2);
        click(walk.control("Text2"));
        press_key(walk.control("Text2"), XK_a, XK_Control_L);
        type_text(walk.control("Text2"), half);
        ASSERT_TRUE(walk.after_steps(2));
        EXPECT_EQ(walk.text2(), half);
        type_text(walk.control("Text2"), typed.substr(half.size()));
        ASSERT_TRUE(walk.after_steps(2));
        EXPECT_EQ(walk.text2(), typed);
        const std::size_t shown_before = walk.texts_shown().size();
        click(walk.control(test.leave_on));
        const auto a_destination_shown = [&] {
            const Entries& shown = walk.texts_shown();
            return std::any_of(shown.begin() + static_cast<long>(shown_before), shown.end(),
                               [&](const std::string& text) {
                                   return text != typed && text.starts_with(walk.site.address(test.then_at));
                               });
        };
        EXPECT_TRUE(iterate_until(a_destination_shown)) << walk.text2();
        EXPECT_EQ(walk.site.requested("/typed", true), test.leave_on == "Play");
    }
}

} // namespace
} // namespace wendaro::testing
