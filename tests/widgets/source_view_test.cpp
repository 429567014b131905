#include "app/source_view.h"
#include "widget_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace wendaro {
namespace {

using testing::settle;
using testing::wait_for_frame;

class SourceViewTest : public ::testing::Test {
protected:
    SourceViewTest()
    {
        view.set_font(Pango::FontDescription("TeX Gyre Chorus 20.25"));
        window.set_default_size(753, 86);
        window.set_child(view);
        window.present();
        wait_for_frame(view);
    }

    ~SourceViewTest() override
    {
        window.unset_child();
        window.destroy();
        settle();
    }

    Gtk::Window window;
    SourceView view;
};

TEST_F(SourceViewTest, ReadsBackWhatWasSetWithBadBytesMadeValid)
{
    struct Case {
        std::string set;
        std::string read;
    };
    const Case cases[] = {
        {"Please choose URL and click on Play!\r\n", "Please choose URL and click on Play!\r\n"},
        {"", ""},
        {std::string("<p>\0</p>\r\n\xFF", 11), "<p>\xEF\xBF\xBD</p>\r\n\xEF\xBF\xBD"},
        {"\xC3\xA9t\xC3\xA9\n\t\xE2\x82", "\xC3\xA9t\xC3\xA9\n\t\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        view.set_text(c.set);
        wait_for_frame(view);
        EXPECT_EQ(view.text(), c.read);
    }
}

// A unit of the line and the width that Pango gives it, laid out as the view lays out its text.
double unit_width(SourceView& view, const std::string& unit, const Pango::FontDescription& font)
{
    auto layout = view.text_area().create_pango_layout(unit);
    layout->set_font_description(font);
    Pango::AttrList attributes;
    auto features = Pango::Attribute::create_attr_font_features("kern 0, liga 0, clig 0");
    attributes.insert(features);
    layout->set_attributes(attributes);
    return static_cast<double>(layout->get_logical_extents().get_width()) / PANGO_SCALE;
}

TEST_F(SourceViewTest, HorizontalRangeReachesTheEndOfATenMegabyteLine)
{
    const std::string unit = "<a href=\"/x\">";
    std::string line;
    while (line.size() < 10'000'000)
        line += unit;
    view.set_text(line + "\r\nshort\nthree\rfour");
    wait_for_frame(view);
    const double expected = static_cast<double>(line.size() / unit.size()) *
                            unit_width(view, unit, Pango::FontDescription("TeX Gyre Chorus 20.25"));
    const auto h = view.get_hadjustment();
    EXPECT_NEAR(h->get_upper(), expected, 3.0);
    EXPECT_GT(h->get_upper(), 2.2e6 * 1.0) << "beyond what Pango's units can hold";
    h->set_value(h->get_upper() - h->get_page_size());
    EXPECT_DOUBLE_EQ(h->get_value(), h->get_upper() - h->get_page_size());
    const auto v = view.get_vadjustment();
    EXPECT_GT(v->get_upper(), v->get_page_size());
}

// Reads the painted widget back as an image, as the window shows it.
Glib::RefPtr<Gdk::Texture> render(Gtk::Widget& widget)
{
    auto paintable = Gtk::WidgetPaintable::create(widget);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    const int width = widget.get_width();
    const int height = widget.get_height();
    paintable->snapshot(Glib::wrap(snapshot, true), width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    const graphene_rect_t bounds{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}};
    GdkTexture* texture =
        gsk_renderer_render_texture(gtk_native_get_renderer(widget.get_native()->gobj()), node, &bounds);
    gsk_render_node_unref(node);
    return Glib::wrap(texture);
}

// How many pixels of the image are darker than the white of the view.
int dark_pixels(const Glib::RefPtr<Gdk::Texture>& texture)
{
    const int width = texture->get_width();
    const int height = texture->get_height();
    std::vector<guchar> pixels(static_cast<std::size_t>(width * height * 4));
    gdk_texture_download(texture->gobj(), pixels.data(), static_cast<gsize>(width) * 4);
    int dark = 0;
    for (std::size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] + pixels[i + 1] + pixels[i + 2] < 3 * 128) ++dark;
    return dark;
}

TEST_F(SourceViewTest, ScreenshotOfAOneLinePageScrolledToItsMiddle)
{
    std::string page = "<!DOCTYPE html><html><head><title>One line</title></head><body>";
    for (int i = 0; page.size() < 2'000'000; ++i)
        page += "<a href=\"http://127.0.0.1/page" + std::to_string(i) + ".html\">Page " + std::to_string(i) + "</a> ";
    page += "</body></html>";
    view.set_text(page);
    const auto h = view.get_hadjustment();
    h->set_value((h->get_upper() - h->get_page_size()) / 2);
    wait_for_frame(view);
    const auto texture = render(view);
    std::filesystem::create_directories(WENDARO_TEST_OUTPUT);
    const std::string path = WENDARO_TEST_OUTPUT "/source_view.png";
    ASSERT_TRUE(texture->save_to_png(path));
    EXPECT_GT(dark_pixels(texture), 500) << "the middle of the line is drawn, see " << path;
}

} // namespace
} // namespace wendaro
