// The real window on a Wayland compositor, a headless Weston of the test's
// own (under_weston.sh). Wayland lets no client make another's input, so the
// walk is started from inside the process; then the compositor's own picture
// of its output must show the window as it draws itself and, in the browser
// pane, the page the walk rests on.
#include "app/window/form1_window.h"
#include "app/window/wendaro_application.h"
#include "tests/display/widgets.h"
#include "tests/doubles/window_doubles.h"
#include "tests/support/loopback_site.h"
#include "tests/support/main_loop.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

struct Rgb {
    guint8 red;
    guint8 green;
    guint8 blue;
    bool operator==(const Rgb&) const = default;
    auto operator<=>(const Rgb&) const = default;
};

// The colours of the page the walk ends on: a block in its top left corner,
// the rest of the page around it.
constexpr Rgb page_colour{192, 28, 139};
constexpr Rgb block_colour{28, 139, 192};
constexpr int block_width = 160;
constexpr int block_height = 90;

// An image's pixels as colours, row after row.
class Picture {
public:
    Picture(int width, int height) : m_width(width), m_height(height), m_pixels(std::size_t(width * height)) {}
    int width() const { return m_width; }
    int height() const { return m_height; }
    Rgb& at(int x, int y) { return m_pixels[std::size_t(y * m_width + x)]; }
    Rgb at(int x, int y) const { return m_pixels[std::size_t(y * m_width + x)]; }

private:
    int m_width;
    int m_height;
    std::vector<Rgb> m_pixels;
};

Picture picture_of(const Glib::RefPtr<Gdk::Pixbuf>& image)
{
    Picture picture(image->get_width(), image->get_height());
    const guint8* const pixels = image->get_pixels();
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const guint8* const pixel = pixels + y * image->get_rowstride() + x * image->get_n_channels();
            picture.at(x, y) = {pixel[0], pixel[1], pixel[2]};
        }
    return picture;
}

// What GTK draws of an area of a window, the browser's page included,
// through the window's own renderer; nothing before the window has drawn
// once since the paintable was made.
Picture rendered(Gtk::WidgetPaintable& window, const Gdk::Rectangle& area)
{
    Gtk::Widget& widget = *window.get_widget();
    GtkSnapshot* const snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(GDK_PAINTABLE(window.gobj()), GDK_SNAPSHOT(snapshot), widget.get_width(),
                           widget.get_height());
    GskRenderNode* const node = gtk_snapshot_free_to_node(snapshot);
    if (!node) return Picture(0, 0);
    const int width = area.get_width();
    const int height = area.get_height();
    const graphene_rect_t bounds =
        GRAPHENE_RECT_INIT(float(area.get_x()), float(area.get_y()), float(width), float(height));
    GskRenderer* const renderer = gtk_native_get_renderer(GTK_NATIVE(widget.gobj()));
    GdkTexture* const texture = gsk_renderer_render_texture(renderer, node, &bounds);
    gsk_render_node_unref(node);
    // Cairo's ARGB32: one native-endian word a pixel, opaque here.
    std::vector<guint32> words(std::size_t(width * height));
    gdk_texture_download(texture, reinterpret_cast<guchar*>(words.data()), gsize(width) * 4);
    g_object_unref(texture);
    Picture picture(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const guint32 word = words[std::size_t(y * width + x)];
            picture.at(x, y) = {guint8(word >> 16), guint8(word >> 8), guint8(word)};
        }
    return picture;
}

// The compositor's picture of its whole output, taken by Weston's screenshot
// client into a fresh folder: what the screen shows, not what the program
// meant to draw.
std::filesystem::path screenshot()
{
    const std::filesystem::path folder = std::filesystem::path(std::getenv("HOME")) / "screenshot";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    int status = 0;
    Glib::spawn_sync(folder.string(), std::vector<std::string>{WESTON_SCREENSHOOTER}, Glib::SpawnFlags::DEFAULT, {},
                     nullptr, nullptr, &status);
    if (!g_spawn_check_wait_status(status, nullptr)) throw std::runtime_error("test: weston-screenshooter failed");
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".png") return entry.path();
    throw std::runtime_error("test: weston-screenshooter wrote no picture");
}

// The smallest rectangle that holds every pixel of colour.
Gdk::Rectangle extent_of(const Picture& picture, Rgb colour)
{
    int left = picture.width(), top = picture.height(), right = -1, bottom = -1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.at(x, y) == colour) {
                left = std::min(left, x), top = std::min(top, y);
                right = std::max(right, x), bottom = std::max(bottom, y);
            }
    return right < 0 ? Gdk::Rectangle() : Gdk::Rectangle(left, top, right - left + 1, bottom - top + 1);
}

std::vector<int> corners(const Gdk::Rectangle& box)
{
    return {box.get_x(), box.get_y(), box.get_width(), box.get_height()};
}

// Alike but for rounding: the GL renderer's picture of a frame may differ by
// a level or two from what it drew into the window.
bool alike(Rgb a, Rgb b)
{
    const auto near = [](guint8 x, guint8 y) { return std::abs(int(x) - int(y)) <= 2; };
    return near(a.red, b.red) && near(a.green, b.green) && near(a.blue, b.blue);
}

// The pixels of drawn that the screen shows otherwise, with drawn's top left
// corner at left, top on the screen; all of them where it lies off screen.
int differing_pixels(const Picture& screen, int left, int top, const Picture& drawn)
{
    if (left < 0 || top < 0 || left + drawn.width() > screen.width() || top + drawn.height() > screen.height())
        return drawn.width() * drawn.height();
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += alike(screen.at(left + x, top + y), drawn.at(x, y)) ? 0 : 1;
    return differing;
}

std::size_t colours_in(const Picture& picture)
{
    std::set<Rgb> colours;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            colours.insert(picture.at(x, y));
    return colours.size();
}

std::string css(Rgb colour)
{
    return "rgb(" + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
           std::to_string(colour.blue) + ")";
}

std::string page(Rgb background, const std::string& content)
{
    return "<html><body style=\"margin:0;background:" + css(background) + "\">" + content + "</body></html>\n";
}

// What the compositor showed once it showed what the window drew.
struct Shown {
    Picture drawn{0, 0};
    Picture screen{0, 0};
    std::filesystem::path screenshot;
    Gdk::Rectangle page_on_screen;
    int differing = -1;
};

class WaylandWalkTest : public ::testing::Test {
protected:
    // The toolkit starts as in the program.
    static void SetUpTestSuite() { start_toolkit(); }

    WaylandWalkTest()
    {
        window->present();
        EXPECT_TRUE(iterate_until([this] { return client_area().get_width() > 0; }));
    }

    Gtk::Widget& control(std::string_view name) { return widget_named<Gtk::Widget>(*window, name); }
    Gtk::Widget& client_area() { return *window->get_child(); }
    std::string caption() { return widget_named<Gtk::Inscription>(*window, "Label1").get_text(); }
    std::string link_to(std::string_view path) { return "<a href=\"" + site.address(path) + "\">on</a>"; }

    // Play from /p0, a step to /p1, a step to the linkless /end, where the
    // walk rests.
    bool walk_to_the_end()
    {
        site.page("/p0", page({240, 240, 240}, link_to("/p1")));
        site.page("/p1", page({220, 220, 220}, link_to("/end")));
        const std::string block = "<div style=\"width:" + std::to_string(block_width) +
                                  "px;height:" + std::to_string(block_height) + "px;background:" + css(block_colour) +
                                  "\"></div>";
        site.page("/end", page(page_colour, block));
        widget_named<Gtk::Entry>(*window, "Text2").set_text(site.address("/p0"));
        control("Play").activate();
        return iterate_until([&] { return caption() == status::no_luck && site.requested("/end", false); }, 30s);
    }

    // Once WebKit has drawn the page into the window, takes the compositor's
    // picture until it shows the client area as GTK draws it.
    Shown until_the_screen_shows_the_client_area(const Gdk::Rectangle& pane)
    {
        const Gdk::Rectangle client = bounds_in(client_area(), *window);
        const Glib::RefPtr<Gtk::WidgetPaintable> paintable = Gtk::WidgetPaintable::create(*window);
        Shown shown;
        iterate_until([&] {
            shown.drawn = rendered(*paintable, client);
            if (corners(extent_of(shown.drawn, page_colour)) != corners(visible(pane))) return false;
            shown.screenshot = screenshot();
            shown.screen = picture_of(Gdk::Pixbuf::create_from_file(shown.screenshot.string()));
            // Where the compositor put the window, which Wayland tells no client.
            shown.page_on_screen = extent_of(shown.screen, page_colour);
            shown.differing = differing_pixels(shown.screen, shown.page_on_screen.get_x() - pane.get_x(),
                                               shown.page_on_screen.get_y() - pane.get_y(), shown.drawn);
            return shown.differing == 0;
        });
        return shown;
    }

    // The part of a rectangle of the client area that the window shows.
    Gdk::Rectangle visible(const Gdk::Rectangle& area)
    {
        return Gdk::Rectangle(area.get_x(), area.get_y(), area.get_width(),
                              std::min(area.get_height(), client_area().get_height() - area.get_y()));
    }

    LoopbackSite site;
    ShortSleeper sleeper;
    // The first two picks take the newest candidate; the backtrack at the
    // linkless page copies nothing back, so the walk rests there.
    RepeatingRandom random{{0.999F, 0.999F, 0.1F}};
    std::unique_ptr<Form1Window> window = std::make_unique<Form1Window>(sleeper, random);
};

TEST_F(WaylandWalkTest, WalksAndTheCompositorShowsTheWindowAsItDrawsItselfWithThePage)
{
    ASSERT_STREQ(G_OBJECT_TYPE_NAME(window->get_display()->gobj()), "GdkWaylandDisplay");
    ASSERT_TRUE(walk_to_the_end());
    for (std::string_view path : {"/p0", "/p1", "/end"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(site.requested(path, true));
        EXPECT_TRUE(site.requested(path, false));
    }
    EXPECT_EQ(std::string(widget_named<Gtk::Entry>(*window, "Text2").get_text()), site.address("/end"));

    const Gdk::Rectangle pane = bounds_in(control("WebBrowser1"), client_area());
    const Shown shown = until_the_screen_shows_the_client_area(pane);
    ASSERT_EQ(corners(extent_of(shown.drawn, page_colour)), corners(visible(pane)));
    std::filesystem::create_directories(WENDARO_TEST_OUTPUT);
    std::filesystem::copy_file(shown.screenshot, std::filesystem::path(WENDARO_TEST_OUTPUT) / "wayland-walk.png",
                               std::filesystem::copy_options::overwrite_existing);
    const Gdk::Rectangle on_screen = shown.page_on_screen;
    EXPECT_EQ(std::vector({on_screen.get_width(), on_screen.get_height()}),
              std::vector({visible(pane).get_width(), visible(pane).get_height()}));
    EXPECT_EQ(corners(extent_of(shown.screen, block_colour)),
              corners(Gdk::Rectangle(on_screen.get_x(), on_screen.get_y(), block_width, block_height)));
    EXPECT_EQ(shown.differing, 0);
    // Text and controls, not one plain colour.
    EXPECT_GE(colours_in(shown.drawn), 16U);
}

} // namespace
} // namespace wendaro::testing
