#include "app/window/form1_window.h"
#include "tests/display/page_script.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/window_doubles.h"
#include "tests/support/loopback_site.h"
#include "tests/support/main_loop.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;
using Stops = std::vector<std::string>;

// Where the focus is: a control; the page itself, or an element of it by
// its id; the list's selected row, or another row by its index.
class FocusStops {
public:
    explicit FocusStops(Gtk::Window& window) : m_window(window)
    {
        // Logs by control() because it only looks at widgets, while current() may run the main
        // loop to wait for the page's answer. Moves to Play and then List1 append " > Play >
        // List1".
        m_window.property_focus_widget().signal_changed().connect([this] { m_moves += " > " + control(); });
    }

    // Every move of the GTK focus since the start, by control: the stops
    // miss a move that is undone before they look.
    const std::string& moves() const { return m_moves; }

    std::string current()
    {
        Gtk::Widget* const focus = m_window.get_focus();
        if (focus && within(*focus, "WebBrowser1")) return page_element();
        if (focus && within(*focus, "List1")) return row(*focus);
        return control();
    }

    // Each press of Tab (with Shift: backward) and the stop it reaches.
    Stops tab(std::size_t presses, unsigned modifier = 0)
    {
        Stops reached;
        for (std::size_t press = 0; press < presses; ++press) {
            const std::string before = current();
            press_key(m_window, XK_Tab, modifier);
            iterate_until([&] { return current() != before; });
            reached.push_back(current());
        }
        return reached;
    }

private:
    std::string control()
    {
        Gtk::Widget* const focus = m_window.get_focus();
        if (!focus) return "none";
        for (std::string_view name : {"Text1", "WebBrowser1", "Text2", "Play", "List1"})
            if (within(*focus, name)) return std::string(name);
        // A widget outside the five controls is named by its GTK type, which matches no expected
        // stop.
        return G_OBJECT_TYPE_NAME(focus->gobj());
    }

    bool within(Gtk::Widget& focus, std::string_view name)
    {
        Gtk::Widget& control = widget_named<Gtk::Widget>(m_window, name);
        // GTK often gives the focus to a widget inside the control, such as the text field within
        // an entry, so descendants count as the control.
        return &focus == &control || focus.is_ancestor(control);
    }

    std::string page_element()
    {
        return script_result(widget_named<Gtk::Widget>(m_window, "WebBrowser1"),
                             "document.activeElement === document.body ? 'page' : 'page:' + document.activeElement.id");
    }

    // The row's own label names it.
    std::string row(Gtk::Widget& focus)
    {
        Gtk::Widget* const label = first_descendant_of_type(focus, GTK_TYPE_LABEL);
        if (!label) return "List1";
        const std::string text = gtk_label_get_text(GTK_LABEL(label->gobj()));
        const std::vector<std::string> entries = list_entries(widget_named<Gtk::Widget>(m_window, "List1"));
        // Rows are told apart by text alone: of equal entries the first index counts, and an
        // unknown text gives the number of entries.
        const auto at = std::find(entries.begin(), entries.end(), text);
        const auto index = static_cast<guint>(at - entries.begin());
        return index == selected_row() ? "List1:selected" : "List1:" + std::to_string(index);
    }

    guint selected_row()
    {
        Gtk::Widget& list = widget_named<Gtk::Widget>(m_window, "List1");
        auto* const view = GTK_LIST_VIEW(first_descendant_of_type(list, GTK_TYPE_LIST_VIEW)->gobj());
        // With nothing selected GTK returns GTK_INVALID_LIST_POSITION, which equals no row's
        // index.
        return gtk_single_selection_get_selected(GTK_SINGLE_SELECTION(gtk_list_view_get_model(view)));
    }

    Gtk::Window& m_window;
    std::string m_moves;
};

// The walk rests on a page with its pane and the candidate list shown: the
// page's links lead to pages that never end.
class TabOrderTest : public ::testing::Test {
protected:
    TabOrderTest()
    {
        site.endless("/endless-1");
        site.endless("/endless-2");
    }

    void rest_on(const std::string& path, const std::string& body)
    {
        site.page(path, body);
        window = std::make_unique<Form1Window>(sleeper, random);
        window->present();
        ASSERT_TRUE(iterate_until([this] { return window->get_child()->get_width() > 0; }));
        widget_named<Gtk::Entry>(*window, "Text2").set_text(site.address(path));
        click(widget_named<Gtk::Widget>(*window, "Play"));
        // The caption alone does not do: the pause must be over too before the keys are pressed.
        ASSERT_TRUE(iterate_until([this] {
            const std::string caption = widget_named<Gtk::Inscription>(*window, "Label1").get_text();
            return caption == status::redirecting && !sleeper.pausing;
        }));
        // The user puts the focus on Text1.
        click(widget_named<Gtk::Widget>(*window, "Text1"));
        stops = std::make_unique<FocusStops>(*window);
        ASSERT_TRUE(iterate_until([this] { return stops->current() == "Text1"; }));
    }

    std::string link(std::string_view id, std::string_view path)
    {
        return "<a href=\"" + site.address(path) + "\" id=\"" + std::string(id) + "\">" + std::string(id) + "</a>\n";
    }

    LoopbackSite site;
    ShortSleeper sleeper;
    RepeatingRandom random{{0.999F}};
    // Declared after the sleeper and the random source it is built with, so it is destroyed before
    // them.
    std::unique_ptr<Form1Window> window;
    std::unique_ptr<FocusStops> stops;
};

TEST_F(TabOrderTest, TabGoesThroughThePageAndOnOneStopForEachControlShiftTabBack)
{
    const std::string two_links = link("one", "/endless-1") + link("two", "/endless-2");
    // A link no one can focus, for the walk to have a candidate.
    const std::string nothing_to_focus =
        "<p>Nothing here takes the focus.</p><a href=\"" + site.address("/endless-1") + "\" hidden></a>\n";
    // As after a click on it: the page returns to its start all the same.
    const std::string second_focused = two_links + "<script>document.getElementById('two').focus();</script>\n";
    // The backward lists are no mirror images of the forward ones: the page itself comes first
    // from either side, so Shift+Tab gives page, page:two, page:one and then leaves for Text1.
    struct Case {
        std::string_view name;
        std::string body;
        unsigned modifier;
        Stops expected;
    } cases[] = {
        {"two links, Tab", two_links, 0, {"page", "page:one", "page:two", "Text2", "Play", "List1:selected", "Text1"}},
        {"two links, Shift+Tab",
         two_links,
         XK_Shift_L,
         {"List1:selected", "Play", "Text2", "page", "page:two", "page:one", "Text1"}},
        {"nothing to focus, Tab", nothing_to_focus, 0, {"page", "Text2", "Play", "List1:selected", "Text1"}},
        {"nothing to focus, Shift+Tab",
         nothing_to_focus,
         XK_Shift_L,
         {"List1:selected", "Play", "Text2", "page", "Text1"}},
        {"the second link focused before, Tab",
         second_focused,
         0,
         {"page", "page:one", "page:two", "Text2", "Play", "List1:selected", "Text1"}},
    };
    int page = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        rest_on("/page-" + std::to_string(page++), test.body);
        // Twice round: the way in holds also the second time.
        Stops expected = test.expected;
        // Each list ends on Text1, where the round began, so it can follow itself: seven stops
        // make fourteen presses. The copy comes from test.expected because a vector must not
        // insert a range of its own elements.
        expected.insert(expected.end(), test.expected.begin(), test.expected.end());
        EXPECT_EQ(stops->tab(expected.size(), test.modifier), expected) << "focus moves:" << stops->moves();
    }
}

} // namespace
} // namespace wendaro::testing
