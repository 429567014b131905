/*
 * Shows the real window, waits until it has a width, and then asks GTK for the accessible label
 * and role of each control in a table. A control is found by name and narrowed to its first
 * descendant of a given GTK type, since the named widget may only wrap the part that carries the
 * properties. The expected roles are constants, except the web view's, which is read from a fresh
 * view at run time.
 */
#include "app/window/form1_window.h"
#include "tests/display/widgets.h"
#include "tests/doubles/window_doubles.h"
#include "tests/support/main_loop.h"

#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <memory>
#include <string>

namespace wendaro::testing {
namespace {

class AccessibilityTest : public ::testing::Test {
protected:
    AccessibilityTest()
    {
        window->present();
        EXPECT_TRUE(iterate_until([this] { return window->get_child()->get_width() > 0; }));
    }

    Gtk::Widget& control(std::string_view name) { return widget_named<Gtk::Widget>(*window, name); }

    // The part of a control that a screen reader presents: its first
    // descendant of type, the control itself for GTK_TYPE_WIDGET.
    Gtk::Widget& presented(std::string_view name, GType type)
    {
        Gtk::Widget* const part = first_descendant_of_type(control(name), type);
        if (!part) throw std::runtime_error("test: " + std::string(name) + " holds no such part");
        return *part;
    }

    // The window is declared last, so it is built from a finished sleeper and random source and
    // destroyed before them.
    ShortSleeper sleeper;
    RepeatingRandom random{{0.5F}};
    std::unique_ptr<Form1Window> window = std::make_unique<Form1Window>(sleeper, random);
};

// The role that WebKit gives a view of its own, which the window leaves
// alone: the page inside speaks for itself.
GtkAccessibleRole webkit_own_role()
{
    WebKitNetworkSession* const session = webkit_network_session_new_ephemeral();
    // A new widget has a floating reference. Sinking it makes this function the owner, so the
    // single unref below releases the view.
    GtkWidget* const view =
        GTK_WIDGET(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr)));
    const GtkAccessibleRole role = gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(view));
    g_object_unref(view);
    g_object_unref(session);
    return role;
}

// Empty when part's property holds value; else what it holds instead.
template <typename Value> std::string mismatch_of(Gtk::Widget& part, GtkAccessibleProperty property, Value value)
{
    // The value passes through C variadic arguments, so its type must suit the property: a string
    // pointer for the label, an int such as TRUE for multi-line. Null means a match; otherwise the
    // string is the caller's to free, hence the copy first.
    char* const mismatch = gtk_test_accessible_check_property(GTK_ACCESSIBLE(part.gobj()), property, value);
    const std::string text = mismatch ? mismatch : "";
    g_free(mismatch);
    return text;
}

TEST_F(AccessibilityTest, EveryControlTellsAScreenReaderWhatItIs)
{
    struct Expected {
        std::string_view control;
        GType part;
        const char* label;
        GtkAccessibleRole role;
    } controls[] = {
        {"Text1", GTK_TYPE_DRAWING_AREA, "Page source", GTK_ACCESSIBLE_ROLE_TEXT_BOX},
        {"WebBrowser1", GTK_TYPE_WIDGET, "Web page", webkit_own_role()},
        {"Text2", GTK_TYPE_ENTRY, "Start address", GTK_ACCESSIBLE_ROLE_TEXT_BOX},
        {"Play", GTK_TYPE_BUTTON, "Play", GTK_ACCESSIBLE_ROLE_BUTTON},
        {"Frame1", GTK_TYPE_WIDGET, "Wendaro", GTK_ACCESSIBLE_ROLE_GROUP},
        {"List1", GTK_TYPE_LIST_VIEW, "Candidate links", GTK_ACCESSIBLE_ROLE_LIST},
        {"Label1", GTK_TYPE_INSCRIPTION, "Status", GTK_ACCESSIBLE_ROLE_STATUS},
    };
    for (const Expected& expected : controls) {
        SCOPED_TRACE(expected.control);
        Gtk::Widget& part = presented(expected.control, expected.part);
        EXPECT_EQ(mismatch_of(part, GTK_ACCESSIBLE_PROPERTY_LABEL, expected.label), "");
        EXPECT_EQ(gtk_accessible_get_accessible_role(GTK_ACCESSIBLE(part.gobj())), expected.role);
    }
    // Role and label alone would not tell a multi-line text box from a single-line one such as
    // Text2.
    EXPECT_EQ(mismatch_of(presented("Text1", GTK_TYPE_DRAWING_AREA), GTK_ACCESSIBLE_PROPERTY_MULTI_LINE, TRUE), "");
}

} // namespace
} // namespace wendaro::testing
