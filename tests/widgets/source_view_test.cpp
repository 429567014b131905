/*
 * Drives a SourceView in a real window by keys, clicks, the clipboard and the input method, and
 * reads back its text, caret, selection, scroll range and painted pixels. The fixture gives each
 * test a fresh window whose view has already been drawn. Painting and pasting finish later than
 * the call that starts them, so the tests iterate the main loop until the effect shows. Carets are
 * byte offsets into the text, not counts of characters.
 */
#include "app/source_view/source_view.h"
#include "tests/display/widgets.h"
#include "tests/support/main_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace wendaro::testing {
namespace {

constexpr auto control = GDK_CONTROL_MASK;
constexpr auto shift = GDK_SHIFT_MASK;

class SourceViewTest : public ::testing::Test {
protected:
    SourceViewTest()
    {
        // The test of the horizontal range measures with this same font, so the two must change
        // together.
        view.set_font(Pango::FontDescription("TeX Gyre Chorus 20.25"));
        // Low enough that four lines overflow it, which the check of the vertical range relies on.
        window.set_default_size(753, 86);
        window.set_child(view);
        window.present();
        // The view has a frame clock to wait on once it is realized, so this follows present().
        wait_for_frame(view);
    }

    ~SourceViewTest() override
    {
        // The view is declared after the window and so is destroyed before it; taking it out here
        // keeps the window from holding a child that is gone.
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
    // The NUL needs the explicit length of 11, as a string made from the bare literal would stop
    // there. The NUL, the lone FF and the cut pair E2 82 each become one U+FFFD, while line ends
    // stay as set.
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

void type(Gtk::Widget& area, std::string_view text)
{
    for (const gunichar character : Glib::ustring(std::string(text))) {
        SCOPED_TRACE(character);
        // A failed assertion returns from this helper alone; the calling test carries on.
        ASSERT_TRUE(emit_key_pressed(area, gdk_unicode_to_keyval(character)));
    }
}

// Pastes what the clipboard holds and waits until it has arrived.
void paste(SourceView& view)
{
    // A changed text is the sign of arrival, so the clipboard must hold something that alters it.
    const std::string before = view.text();
    ASSERT_TRUE(emit_key_pressed(view.text_area(), GDK_KEY_v, control));
    ASSERT_TRUE(iterate_until([&] { return view.text() != before; }));
}

TEST_F(SourceViewTest, TypesDeletesAndPastesAtStartMiddleAndEnd)
{
    struct Case {
        const char* name;
        std::vector<guint> keys;
        std::string text;
    };
    const Case cases[] = {
        {"start", {GDK_KEY_Home}, "xyP\xE2\x82\xAC<a href>\r\nline two"},
        {"middle", {GDK_KEY_Right, GDK_KEY_Right}, "<axyP\xE2\x82\xAC href>\r\nline two"},
        {"end of a line", {GDK_KEY_End}, "<a href>xyP\xE2\x82\xAC\r\nline two"},
        {"end", {GDK_KEY_Down, GDK_KEY_End}, "<a href>\r\nline twoxyP\xE2\x82\xAC"},
    };
    view.text_area().get_clipboard()->set_text("P");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This must also put the caret back at 0: the middle case counts on two Rights reaching
        // offset 2.
        view.set_text("<a href>\r\nline two");
        for (const guint key : c.keys)
            emit_key_pressed(view.text_area(), key);
        // BackSpace takes the w, Left steps back over the z and Delete removes it, which leaves
        // xy. The paste adds P and the input method the euro sign.
        type(view.text_area(), "xyzw");
        emit_key_pressed(view.text_area(), GDK_KEY_BackSpace);
        emit_key_pressed(view.text_area(), GDK_KEY_Left);
        emit_key_pressed(view.text_area(), GDK_KEY_Delete);
        paste(view);
        commit_text(view.text_area(), "\xE2\x82\xAC");
        EXPECT_EQ(view.text(), c.text);
    }
}

TEST_F(SourceViewTest, KeysMoveTheCaretOverLineEndsAndMultiByteCharacters)
{
    // Lines start at 0, 12 and 13: "\xC3\xA9t\xC3\xA9 word", "", "\xE2\x82\xAC end".
    view.set_text("\xC3\xA9t\xC3\xA9 word\r\n\r\xE2\x82\xAC end");
    struct Case {
        guint key;
        GdkModifierType state;
        std::size_t caret;
        std::string selected;
    };
    const auto none = GdkModifierType(0);
    // Each step starts from the caret and selection that the last one left. A plain Right drops
    // the selection at its end, hence 10 twice; the next ones cross CR LF as one to 12, the lone
    // CR to 13 and the three-byte euro sign to 16. Shift with Left then selects backwards from 16.
    // Up on the first line goes to its start, and Page Down stops on the last line, at 13.
    const Case walk[] = {
        {GDK_KEY_Right, none, 2, ""},
        {GDK_KEY_Right, shift, 3, "t"},
        {GDK_KEY_Right, shift, 5, "t\xC3\xA9"},
        {GDK_KEY_End, shift, 10, "t\xC3\xA9 word"},
        {GDK_KEY_Right, none, 10, ""},
        {GDK_KEY_Right, none, 12, ""},
        {GDK_KEY_Right, none, 13, ""},
        {GDK_KEY_Right, none, 16, ""},
        {GDK_KEY_Left, shift, 13, "\xE2\x82\xAC"},
        {GDK_KEY_Left, shift, 12, "\r\xE2\x82\xAC"},
        {GDK_KEY_Left, shift, 10, "\r\n\r\xE2\x82\xAC"},
        {GDK_KEY_Up, none, 0, ""},
        {GDK_KEY_Right, control, 5, ""},
        {GDK_KEY_End, control, 20, ""},
        {GDK_KEY_Left, control, 17, ""},
        {GDK_KEY_Home, shift, 13, "\xE2\x82\xAC "},
        {GDK_KEY_Home, control, 0, ""},
        {GDK_KEY_Page_Down, none, 13, ""},
        {GDK_KEY_a, control, 20, "\xC3\xA9t\xC3\xA9 word\r\n\r\xE2\x82\xAC end"},
    };
    for (const Case& step : walk) {
        SCOPED_TRACE(gdk_keyval_name(step.key));
        ASSERT_TRUE(emit_key_pressed(view.text_area(), step.key, step.state));
        EXPECT_EQ(view.caret(), step.caret);
        EXPECT_EQ(view.selected_text(), step.selected);
    }
}

TEST_F(SourceViewTest, CopiesAndCutsTheSelection)
{
    view.set_text("abc <a href=\"http://127.0.0.1/\">\r\nend");
    emit_key_pressed(view.text_area(), GDK_KEY_Right, control);
    // The caret stood at 3, after abc; Down lands after the three letters of the last line, so the
    // selection runs from 3 to the end of the text.
    emit_key_pressed(view.text_area(), GDK_KEY_Down, shift);
    ASSERT_TRUE(emit_key_pressed(view.text_area(), GDK_KEY_c, control));
    EXPECT_EQ(clipboard_text(view), " <a href=\"http://127.0.0.1/\">\r\nend");
    emit_key_pressed(view.text_area(), GDK_KEY_Home, control);
    emit_key_pressed(view.text_area(), GDK_KEY_Right, GdkModifierType(control | shift));
    ASSERT_TRUE(emit_key_pressed(view.text_area(), GDK_KEY_x, control));
    EXPECT_EQ(clipboard_text(view), "abc");
    EXPECT_EQ(view.text(), " <a href=\"http://127.0.0.1/\">\r\nend");
    emit_key_pressed(view.text_area(), GDK_KEY_End, control);
    paste(view);
    EXPECT_EQ(view.text(), " <a href=\"http://127.0.0.1/\">\r\nendabc");
}

TEST_F(SourceViewTest, IsATextBoxThatAClickFocusesAndTabLeaves)
{
    Gtk::Box box(Gtk::Orientation::VERTICAL);
    Gtk::Button next("Play");
    window.unset_child();
    box.append(view);
    box.append(next);
    window.set_child(box);
    view.set_text("first\nsecond line");
    wait_for_frame(view);
    // With two lines, half the range stands for one row, so 1.5 rows down falls in the second.
    const double row = view.get_vadjustment()->get_upper() / 2;
    // An x of 10000 lies past the end of the line, so the caret goes to its last offset. The
    // coordinates pass through variable arguments, which convert no integers, and must be written
    // as doubles.
    g_signal_emit_by_name(controller_of(view.text_area(), GTK_TYPE_GESTURE_CLICK), "pressed", 1, 10000.0, row * 1.5);
    EXPECT_EQ(view.caret(), view.text().size());
    EXPECT_TRUE(view.text_area().is_focus());
    EXPECT_EQ(view.text_area().get_accessible_role(), Gtk::Accessible::Role::TEXT_BOX);
    EXPECT_FALSE(emit_key_pressed(view.text_area(), GDK_KEY_Tab)) << "Tab is left to the focus chain";
    EXPECT_FALSE(emit_key_pressed(view.text_area(), GDK_KEY_ISO_Left_Tab, shift));
    window.child_focus(Gtk::DirectionType::TAB_FORWARD);
    EXPECT_TRUE(next.is_focus());
    EXPECT_EQ(view.text(), "first\nsecond line");
    // The box and the button are locals, so the view goes back into the window before they are
    // destroyed.
    window.unset_child();
    box.remove(view);
    window.set_child(view);
}

// A unit of the line and the width that Pango gives it, laid out as the view lays out its text.
double unit_width(SourceView& view, const std::string& unit, const Pango::FontDescription& font)
{
    auto layout = view.text_area().create_pango_layout(unit);
    layout->set_font_description(font);
    Pango::AttrList attributes;
    // Without kerning and ligatures the characters do not affect each other's widths, so a
    // repeated unit can simply be multiplied.
    auto features = Pango::Attribute::create_attr_font_features("kern 0, liga 0, clig 0");
    attributes.insert(features);
    layout->set_attributes(attributes);
    // Kept as a fraction: half a pixel lost on each of 769,231 units would put the line off by
    // some 384,000 pixels.
    return static_cast<double>(layout->get_logical_extents().get_width()) / PANGO_SCALE;
}

TEST_F(SourceViewTest, HorizontalRangeReachesTheEndOfATenMegabyteLine)
{
    const std::string unit = "<a href=\"/x\">";
    std::string line;
    // The unit has 13 bytes, so the line ends at 10,000,003, a whole number of units.
    while (line.size() < 10'000'000)
        line += unit;
    view.set_text(line + "\r\nshort\nthree\rfour");
    wait_for_frame(view);
    const double expected = static_cast<double>(line.size() / unit.size()) *
                            unit_width(view, unit, Pango::FontDescription("TeX Gyre Chorus 20.25"));
    const auto h = view.get_hadjustment();
    EXPECT_NEAR(h->get_upper(), expected, 3.0);
    // Pango counts 1024 units to the pixel in a 32-bit int, which runs out at 2,097,152 pixels.
    EXPECT_GT(h->get_upper(), 2.2e6 * 1.0) << "beyond what Pango's units can hold";
    h->set_value(h->get_upper() - h->get_page_size());
    EXPECT_DOUBLE_EQ(h->get_value(), h->get_upper() - h->get_page_size());
    const auto v = view.get_vadjustment();
    EXPECT_GT(v->get_upper(), v->get_page_size());
}

// However a character is measured, from the font, shaped by Pango or as a
// box of hex digits, its advance is the width Pango gives it alone.
TEST_F(SourceViewTest, AdvancesAreThoseOfEachCharacterLaidOutAlone)
{
    const auto context = view.text_area().get_pango_context();
    const Pango::FontDescription font("Script, TeX Gyre Chorus, cursive 20.25");
    PangoAdvances advances;
    advances.set_font(context, font);
    std::vector<gunichar> characters;
    // Takes each character below U+3000 and then one in 61. Surrogates are left out, as they have
    // no valid UTF-8 form.
    for (gunichar c = 0x20; c < 0x10FFFF; c += c < 0x3000 ? 1 : 61)
        if (c < 0xD800 || c > 0xDFFF) characters.push_back(c);
    const auto alone = plain_layout(context, font);
    int mismatches = 0;
    for (const gunichar c : characters) {
        alone->set_text(Glib::ustring(1, c));
        const int expected = alone->get_logical_extents().get_width();
        if (advances.advance(c) == expected) continue;
        ADD_FAILURE() << "U+" << std::hex << c << std::dec << ": " << advances.advance(c) << " against " << expected;
        // Stops after 20 failures, so that a wrong font does not flood the output.
        if (++mismatches == 20) break;
    }
}

// Reads the painted widget back as an image, as the window shows it.
Glib::RefPtr<Gdk::Texture> render(Gtk::Widget& widget)
{
    auto paintable = Gtk::WidgetPaintable::create(widget);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    const int width = widget.get_width();
    const int height = widget.get_height();
    // The wrapper takes a reference of its own, because gtk_snapshot_free_to_node uses up the one
    // held here.
    paintable->snapshot(Glib::wrap(snapshot, true), width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    const graphene_rect_t bounds{{0, 0}, {static_cast<float>(width), static_cast<float>(height)}};
    // The renderer belongs to the window, so the widget must be in a realized one.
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
    // The mean of the first three bytes must be below 128: 100 + 120 + 150 is 370, under 384, and
    // counts as dark.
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
    // A double click in the middle selects a word, so that the picture also shows a selection.
    g_signal_emit_by_name(controller_of(view.text_area(), GTK_TYPE_GESTURE_CLICK), "pressed", 2, view.get_width() / 2.0,
                          10.0);
    EXPECT_FALSE(view.selected_text().empty());
    // The new scroll position and selection have to be painted before the picture is taken.
    wait_for_frame(view);
    const auto texture = render(view);
    std::filesystem::create_directories(WENDARO_TEST_OUTPUT);
    // The macro must be a string literal, as it is joined to the file name at compile time.
    const std::string path = WENDARO_TEST_OUTPUT "/source_view.png";
    ASSERT_TRUE(texture->save_to_png(path));
    EXPECT_GT(dark_pixels(texture), 500) << "the middle of the line is drawn, see " << path;
}

} // namespace
} // namespace wendaro::testing
