#include "app/form1_window.h"
#include "app/source_view.h"
#include "gui_test.h"
#include "walk/status_texts.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;
using Entries = std::vector<std::string>;

class Form1WindowTest : public ::testing::Test {
protected:
    Form1WindowTest()
    {
        window->present();
        EXPECT_TRUE(iterate_until([this] { return client_area().get_width() > 0; }));
    }

    Gtk::Widget& control(std::string_view name) { return widget_named<Gtk::Widget>(*window, name); }
    Gtk::Widget& client_area() { return *window->get_child(); }
    std::string entry_text(std::string_view name) { return widget_named<Gtk::Entry>(*window, name).get_text(); }
    std::string caption() { return widget_named<Gtk::Label>(*window, "Label1").get_text(); }
    std::string source() { return widget_named<SourceView>(*window, "Text1").text(); }

    // A page of the walk: its name, the links given, and links that the
    // extraction must not take.
    std::string walk_page(std::string_view name, const Entries& links)
    {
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

    bool resting_on(std::string_view path)
    {
        return caption() == status::redirecting && site.requested(path, true) && !sleeper.pausing;
    }

    LoopbackSite site;
    ShortSleeper sleeper;
    ConstantRandom random{0.999F};
    std::unique_ptr<Form1Window> window = std::make_unique<Form1Window>(sleeper, random);
};

TEST_F(Form1WindowTest, OpensAsTheStartUpPicture)
{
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
        {"Text3", "Frame1", {16, 408, 249, 41}, false, 0},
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
        control(expected.name).set_visible(true);
    }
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
        EXPECT_DOUBLE_EQ(points, expected.font_points);
        EXPECT_EQ(font.get_family(), "Script,TeX Gyre Chorus,cursive");
        EXPECT_EQ(font.get_weight(), Pango::Weight::NORMAL);
    }
}

TEST_F(Form1WindowTest, ShowsThePromptTheStartAddressAndTheCaptions)
{
    EXPECT_EQ(source(), "Please choose URL and click on Play!\r\n");
    EXPECT_EQ(entry_text("Text2"), "http://info.cern.ch");
    EXPECT_EQ(control("Text2").get_tooltip_text(), "Play!");
    EXPECT_EQ(entry_text("Text3"), "Text3");
    EXPECT_EQ(caption(), "Label1");
    EXPECT_EQ(dynamic_cast<Gtk::Button&>(control("Play")).get_label(), "Play");
    auto* const frame = GTK_FRAME(first_descendant_of_type(control("Frame1"), GTK_TYPE_FRAME)->gobj());
    EXPECT_STREQ(gtk_frame_get_label(frame), "Wendaro");
    EXPECT_EQ(Gio::Application::get_default()->property_application_id().get_value(), "org.wendaro.Wendaro");
}

} // namespace
} // namespace wendaro::testing
