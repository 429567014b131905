// The real window on a Wayland compositor, a headless Weston of the test's
// own (under_weston.sh). Wayland lets no client make another's input, so the
// walk is started from inside the process; then the compositor's own picture
// of its output must show the window as it draws itself and, in the browser
// pane, the page the walk rests on.
#include "app/window/form1_window.h"
#include "app/window/wendaro_application.h"
#include "tests/gui/gui_test.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

// Draws the fractions given, then the last one again and again.
class ScriptedRandom final : public RandomSource {
public:
    explicit ScriptedRandom(std::vector<float> draws) : m_draws(std::move(draws)) {}
    void reseed() override {}
    float draw() override { return m_draws[std::min(m_next++, m_draws.size() - 1)]; }

private:
    std::vector<float> m_draws;
    std::size_t m_next = 0;
};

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

class WaylandWalkTest : public ::testing::Test {
protected:
    // The toolkit starts with the registered application, as in the program.
    static void SetUpTestSuite()
    {
        application = WendaroApplication::create();
        application->register_application();
    }
    static void TearDownTestSuite() { application.reset(); }

    WaylandWalkTest()
    {
        window->present();
        EXPECT_TRUE(iterate_until([this] { return client_area().get_width() > 0; }));
    }

    Gtk::Widget& control(std::string_view name) { return widget_named<Gtk::Widget>(*window, name); }
    Gtk::Widget& client_area() { return *window->get_child(); }
    std::string caption() { return widget_named<Gtk::Label>(*window, "Label1").get_text(); }

    std::string page(std::string_view link, Rgb colour)
    {
        const std::string background = "rgb(" + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
                                       std::to_string(colour.blue) + ")";
        std::string html = "<html><body style=\"margin:0;background:" + background + "\">";
        if (!link.empty()) html += "<a href=\"" + site.address(link) + "\">on</a>";
        return html + "</body></html>\n";
    }

    static inline Glib::RefPtr<WendaroApplication> application;
    LoopbackSite site;
    ShortSleeper sleeper;
    // The first two picks take the newest candidate; the backtrack at the
    // linkless page copies nothing back, so the walk rests there.
    ScriptedRandom random{{0.999F, 0.999F, 0.1F}};
    std::unique_ptr<Form1Window> window = std::make_unique<Form1Window>(sleeper, random);
};

TEST_F(WaylandWalkTest, WalksAndTheCompositorShowsTheWindowAsItDrawsItselfWithThePage)
{
    ASSERT_STREQ(G_OBJECT_TYPE_NAME(window->get_display()->gobj()), "GdkWaylandDisplay");
    site.page("/p0", page("/p1", {240, 240, 240}));
    site.page("/p1", page("/end", {220, 220, 220}));
    const std::string block = "<div style=\"width:" + std::to_string(block_width) +
                              "px;height:" + std::to_string(block_height) + "px;background:rgb(28,139,192)\"></div>";
    site.page("/end", "<html><body style=\"margin:0;background:rgb(192,28,139)\">" + block + "</body></html>\n");

    widget_named<Gtk::Entry>(*window, "Text2").set_text(site.address("/p0"));
    control("Play").activate();
    ASSERT_TRUE(iterate_until([&] { return caption() == status::no_luck && site.requested("/end", false); }, 30s));
    for (std::string_view path : {"/p0", "/p1", "/end"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(site.requested(path, true));
        EXPECT_TRUE(site.requested(path, false));
    }
    EXPECT_EQ(std::string(widget_named<Gtk::Entry>(*window, "Text2").get_text()), site.address("/end"));

    // Once WebKit has drawn the page into the window, and the compositor
    // shows what the window drew, pixel for pixel.
    const Gdk::Rectangle client = bounds_in(client_area(), *window);
    const Gdk::Rectangle pane = bounds_in(control("WebBrowser1"), client_area());
    const Gdk::Rectangle shown_pane(pane.get_x(), pane.get_y(), pane.get_width(), client.get_height() - pane.get_y());
    const Glib::RefPtr<Gtk::WidgetPaintable> paintable = Gtk::WidgetPaintable::create(*window);
    std::filesystem::path shot;
    Picture drawn(0, 0);
    Picture screen(0, 0);
    Gdk::Rectangle page_on_screen;
    int differing = -1;
    iterate_until([&] {
        drawn = rendered(*paintable, client);
        if (corners(extent_of(drawn, page_colour)) != corners(shown_pane)) return false;
        shot = screenshot();
        screen = picture_of(Gdk::Pixbuf::create_from_file(shot.string()));
        // Where the compositor put the window, which Wayland tells no client.
        page_on_screen = extent_of(screen, page_colour);
        differing = differing_pixels(screen, page_on_screen.get_x() - pane.get_x(),
                                     page_on_screen.get_y() - pane.get_y(), drawn);
        return differing == 0;
    });
    ASSERT_EQ(corners(extent_of(drawn, page_colour)), corners(shown_pane));
    std::filesystem::create_directories(WENDARO_TEST_OUTPUT);
    std::filesystem::copy_file(shot, std::filesystem::path(WENDARO_TEST_OUTPUT) / "wayland-walk.png",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(std::vector({page_on_screen.get_width(), page_on_screen.get_height()}),
              std::vector({shown_pane.get_width(), shown_pane.get_height()}));
    EXPECT_EQ(corners(extent_of(screen, block_colour)),
              corners(Gdk::Rectangle(page_on_screen.get_x(), page_on_screen.get_y(), block_width, block_height)));
    EXPECT_EQ(differing, 0);
    // Text and controls, not one plain colour.
    EXPECT_GE(colours_in(drawn), 16U);
}

} // namespace
} // namespace wendaro::testing
