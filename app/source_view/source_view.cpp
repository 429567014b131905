/*
 * Shows and edits text in a drawing area with two scroll bars, laying out only the rows and
 * characters in view. Keys, input method, clipboard and pointer all act on m_editor, which holds
 * the text, the caret and the selection. A user's edit ends in edited(), which renews the scroll
 * ranges and then calls caret_moved(); a mere motion calls caret_moved() alone. The two
 * adjustments hold the scroll position in pixels while the geometry counts Pango units, so each
 * drawing or hit test converts between them. A font change passes through remeasure() before
 * anything is drawn with it.
 */
#include "app/source_view/source_view.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <optional>
#include <utility>

namespace wendaro {

namespace {

double to_pixels(std::int64_t units)
{
    return static_cast<double>(units) / PANGO_SCALE;
}

// Rounds down, also below zero, where a cast alone would round towards zero: 12.5 pixels give
// 12800 units, -0.3 pixels give -308.
std::int64_t to_units(double pixels)
{
    return static_cast<std::int64_t>(std::floor(pixels * PANGO_SCALE));
}

std::string encode_utf8(char32_t character)
{
    return Glib::ustring(1, static_cast<gunichar>(character)).raw();
}

// `alpha` multiplies the colour's own opacity rather than replacing it.
void set_source(const Cairo::RefPtr<Cairo::Context>& cr, const Gdk::RGBA& colour, double alpha = 1.0)
{
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha() * alpha);
}

// The accent of the toolkit's default theme, for the selection and the focus.
const Gdk::RGBA accent("#3584e4");

// The pixels kept clear between the caret and the edge when the view follows it.
constexpr double caret_margin = 8;

// No value means that the key moves nothing and may still be a command or a character. Control
// widens a motion, from character to word or from line to whole text; Up and Down ignore it.
std::optional<Motion> motion_for(guint keyval, bool control)
{
    switch (keyval) {
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        return control ? Motion::WordLeft : Motion::Left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        return control ? Motion::WordRight : Motion::Right;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        return Motion::Up;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        return Motion::Down;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        return control ? Motion::TextStart : Motion::LineStart;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        return control ? Motion::TextEnd : Motion::LineEnd;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        return control ? Motion::TextStart : Motion::PageUp;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        return control ? Motion::TextEnd : Motion::PageDown;
    default:
        return std::nullopt;
    }
}

} // namespace

SourceView::SourceView()
    : m_hadjustment(Gtk::Adjustment::create(0, 0, 0)), m_vadjustment(Gtk::Adjustment::create(0, 0, 0)),
      m_hbar(m_hadjustment, Gtk::Orientation::HORIZONTAL), m_vbar(m_vadjustment, Gtk::Orientation::VERTICAL)
{
    add_css_class("view");
    m_area.set_hexpand(true);
    m_area.set_vexpand(true);
    m_area.set_focusable(true);
    m_area.set_overflow(Gtk::Overflow::HIDDEN);
    m_area.set_cursor(Gdk::Cursor::create("text"));
    m_area.set_draw_func(sigc::mem_fun(*this, &SourceView::on_draw));
    m_area.signal_resize().connect(sigc::mem_fun(*this, &SourceView::on_resize));
    // Everything is drawn relative to the adjustments' values, so any change of them, by scroll
    // bar or by code, needs a redraw.
    m_hadjustment->signal_value_changed().connect([this] { m_area.queue_draw(); });
    m_vadjustment->signal_value_changed().connect([this] { m_area.queue_draw(); });
    connect_input();
    attach(m_area, 0, 0);
    attach(m_vbar, 1, 0);
    attach(m_hbar, 0, 1);
    // The area's own font serves until set_font() is called; remeasure() reads m_font, so it comes
    // after.
    m_font = m_area.get_pango_context()->get_font_description();
    remeasure();
}

// The handlers carry a bare `this`, and the key controller holds a reference to the input method
// too, so that may outlive the view. Disconnecting by data removes all three handlers at once.
SourceView::~SourceView()
{
    g_signal_handlers_disconnect_by_data(m_input_method.get(), this);
    gtk_im_context_set_client_widget(m_input_method.get(), nullptr);
}

void SourceView::connect_input()
{
    m_scroll->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
    m_scroll->signal_scroll().connect(sigc::mem_fun(*this, &SourceView::on_scroll), false);
    m_area.add_controller(m_scroll);

    auto keys = Gtk::EventControllerKey::create();
    // The controller offers each key to the input method first; on_key_pressed sees only those it
    // does not take. Composed text arrives through "commit" instead.
    gtk_event_controller_key_set_im_context(keys->gobj(), m_input_method.get());
    keys->signal_key_pressed().connect(sigc::mem_fun(*this, &SourceView::on_key_pressed), false);
    m_area.add_controller(keys);
    gtk_im_context_set_client_widget(m_input_method.get(), GTK_WIDGET(m_area.gobj()));
    // Preedit text goes to the input method's own window, beside the caret.
    gtk_im_context_set_use_preedit(m_input_method.get(), FALSE);
    g_signal_connect(m_input_method.get(), "commit", G_CALLBACK(&SourceView::on_commit), this);
    g_signal_connect(m_input_method.get(), "retrieve-surrounding", G_CALLBACK(&SourceView::on_retrieve_surrounding),
                     this);
    g_signal_connect(m_input_method.get(), "delete-surrounding", G_CALLBACK(&SourceView::on_delete_surrounding), this);

    auto focus = Gtk::EventControllerFocus::create();
    focus->signal_enter().connect(sigc::mem_fun(*this, &SourceView::on_focus_enter));
    focus->signal_leave().connect(sigc::mem_fun(*this, &SourceView::on_focus_leave));
    m_area.add_controller(focus);

    auto click = Gtk::GestureClick::create();
    click->signal_pressed().connect(sigc::mem_fun(*this, &SourceView::on_pressed));
    m_area.add_controller(click);
    auto drag = Gtk::GestureDrag::create();
    drag->signal_drag_update().connect(sigc::mem_fun(*this, &SourceView::on_drag_update));
    m_area.add_controller(drag);
}

void SourceView::set_text(std::string text)
{
    m_editor.set_text(std::move(text));
    // The ranges come before caret_moved(), whose scrolling is clamped to them.
    update_ranges();
    m_hadjustment->set_value(0);
    m_vadjustment->set_value(0);
    // Whatever was half composed belonged to the old text.
    gtk_im_context_reset(m_input_method.get());
    caret_moved();
}

std::string SourceView::text() const
{
    return m_editor.buffer().text();
}

void SourceView::set_font(const Pango::FontDescription& font)
{
    m_font = font;
    remeasure();
}

// The advances come first, since the row height in update_ranges() is read from them. The drawing
// layout is made by the same plain_layout() that measuring uses, so that glyphs land where the
// geometry puts the caret and the selection.
void SourceView::remeasure()
{
    m_advances.set_font(m_area.get_pango_context(), m_font);
    m_layout = plain_layout(m_area.get_pango_context(), m_font);
    m_editor.remeasure();
    update_ranges();
    m_area.queue_draw();
}

// Must run after any change of text, font or size. The present value is handed back and clamped by
// the adjustment: after a cut from 1000 rows to 30, at 20 pixels a row in a view of 400, a value
// of 5000 becomes 200.
void SourceView::update_ranges()
{
    const double width = m_area.get_width();
    const double height = m_area.get_height();
    const double step = row_height();
    // Two pixels more than the widest line, so that a caret at its end shows.
    m_hadjustment->configure(m_hadjustment->get_value(), 0, to_pixels(m_editor.geometry().widest()) + 2, step * 2,
                             std::max(width * 0.9, step), width);
    // A page is one row less than the view, so that a row stays in sight as a landmark; the lower
    // bound of one row covers an area that has no height yet.
    m_vadjustment->configure(m_vadjustment->get_value(), 0, static_cast<double>(m_editor.buffer().line_count()) * step,
                             step, std::max(height - step, step), height);
}

void SourceView::on_resize(int, int)
{
    update_ranges();
}

// A wheel's notch scrolls three rows, a touchpad by its pixels; Shift turns
// the wheel sideways.
bool SourceView::on_scroll(double dx, double dy)
{
    const double step = m_scroll->get_unit() == Gdk::ScrollUnit::WHEEL ? row_height() * 3 : 1;
    const auto state = m_scroll->get_current_event_state();
    // Only a purely vertical movement is swapped; one that already comes sideways would be turned
    // back.
    if ((state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK && dx == 0) std::swap(dx, dy);
    m_hadjustment->set_value(m_hadjustment->get_value() + dx * step);
    m_vadjustment->set_value(m_vadjustment->get_value() + dy * step);
    // Taken even at the end of the range, so that no surrounding widget scrolls instead.
    return true;
}

// Tries motions, then commands, then plain characters. False passes the key on to other handlers,
// as for a shortcut that the box does not know.
bool SourceView::on_key_pressed(guint keyval, guint, Gdk::ModifierType state)
{
    const bool control = (state & Gdk::ModifierType::CONTROL_MASK) == Gdk::ModifierType::CONTROL_MASK;
    const bool shift = (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK;
    const bool alt = (state & Gdk::ModifierType::ALT_MASK) == Gdk::ModifierType::ALT_MASK;
    if (const auto motion = motion_for(keyval, control)) {
        m_editor.move(*motion, shift, page_rows());
        caret_moved();
        return true;
    }
    if (run_command(keyval, control, shift)) return true;
    // A character that no input method took, as when none runs.
    const gunichar character = gdk_keyval_to_unicode(keyval);
    // Keys that stand for no character give 0 and fall out here with the control characters, Tab
    // among them.
    if (control || alt || character < 0x20 || character == 0x7F) return false;
    insert(encode_utf8(character));
    return true;
}

// Tab is not among the commands: it goes on to move the focus.
bool SourceView::run_command(guint keyval, bool control, bool shift)
{
    switch (keyval) {
    case GDK_KEY_BackSpace:
        m_editor.erase(control ? Motion::WordLeft : Motion::Left);
        break;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        if (shift)
            cut();
        else
            m_editor.erase(control ? Motion::WordRight : Motion::Right);
        break;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        m_editor.insert("\n");
        break;
    case GDK_KEY_Insert:
    case GDK_KEY_KP_Insert:
        if (control)
            copy();
        else if (shift)
            paste();
        return control || shift;
    default:
        if (!control) return false;
        // With Shift or Caps Lock the key arrives as a capital, so Ctrl+C must be matched in lower
        // case.
        switch (gdk_keyval_to_lower(keyval)) {
        case GDK_KEY_a:
            m_editor.select_all();
            caret_moved();
            return true;
        case GDK_KEY_c:
            copy();
            return true;
        case GDK_KEY_x:
            cut();
            return true;
        case GDK_KEY_v:
            paste();
            return true;
        default:
            return false;
        }
    }
    edited();
    return true;
}

void SourceView::copy()
{
    if (m_editor.has_selection()) m_area.get_clipboard()->set_text(m_editor.selected_text());
}

void SourceView::cut()
{
    // Without this check, erase() would take the character before the caret, as Backspace does.
    if (!m_editor.has_selection()) return;
    copy();
    m_editor.erase(Motion::Left);
    edited();
}

// Only asks for the text; on_paste_ready() inserts it later, at the place where the caret is by
// then.
void SourceView::paste()
{
    m_area.get_clipboard()->read_text_async(sigc::mem_fun(*this, &SourceView::on_paste_ready));
}

void SourceView::on_paste_ready(Glib::RefPtr<Gio::AsyncResult>& result)
{
    try {
        insert(m_area.get_clipboard()->read_text_finish(result).raw());
    } catch (const Glib::Error&) {
        // The clipboard holds no text: there is nothing to paste.
    }
}

void SourceView::insert(std::string_view text)
{
    m_editor.insert(text);
    edited();
}

// The order matters: with 20 full rows of 20 pixels in a view of 400, Return makes a 21st, and the
// view must scroll to 20. Under the old range that would be clamped to 0.
void SourceView::edited()
{
    update_ranges();
    caret_moved();
}

// Scrolls before announcing, because the announced position is relative to the scrolled view. The
// redraw is asked for here as well, since a caret moving within the view changes no adjustment.
void SourceView::caret_moved()
{
    scroll_to_caret();
    announce_caret();
    m_area.queue_draw();
}

// Scrolls no further than needed. In a view 400 wide at 0, a caret at 450 sets the value to 450 +
// 2 + 8 - 400 = 60 and so appears at 390. The 2 matches the spare pixels in update_ranges(); rows
// get no margin.
void SourceView::scroll_to_caret()
{
    const std::size_t caret = m_editor.caret();
    const double x = to_pixels(m_editor.geometry().x_of(caret));
    const double y = static_cast<double>(m_editor.buffer().line_of(caret)) * row_height();
    const double left = m_hadjustment->get_value();
    const double width = m_hadjustment->get_page_size();
    if (x < left)
        m_hadjustment->set_value(x - caret_margin);
    else if (x + 2 > left + width)
        m_hadjustment->set_value(x + 2 + caret_margin - width);
    const double top = m_vadjustment->get_value();
    const double height = m_vadjustment->get_page_size();
    if (y < top)
        m_vadjustment->set_value(y);
    else if (y + row_height() > top + height)
        m_vadjustment->set_value(y + row_height() - height);
}

// Tells assistive technologies where the caret is, and the input method too,
// for its window.
void SourceView::announce_caret()
{
    m_area.caret_moved();
    const std::size_t caret = m_editor.caret();
    const double x = to_pixels(m_editor.geometry().x_of(caret)) - m_hadjustment->get_value();
    const double y = static_cast<double>(m_editor.buffer().line_of(caret)) * row_height() - m_vadjustment->get_value();
    const GdkRectangle where{static_cast<int>(x), static_cast<int>(y), 1, static_cast<int>(row_height())};
    gtk_im_context_set_cursor_location(m_input_method.get(), &where);
}

// Called from GLib's C code, through which no exception may pass; hence the catch here and in
// on_delete_surrounding().
void SourceView::on_commit(GtkIMContext*, const char* text, SourceView* self)
{
    try {
        self->insert(text);
    } catch (const std::exception& error) {
        g_warning("Typing into the page source failed: %s", error.what());
    }
}

// Hands over a short stretch around the caret instead of the whole page. The caret is given in
// bytes from the stretch's start: for a range from 100 and a caret at 140, 40. Caret and anchor
// are the same, which tells the input method of no selection.
gboolean SourceView::on_retrieve_surrounding(GtkIMContext* context, SourceView* self)
{
    const TextEditor::Range range = self->m_editor.around_caret(surrounding_characters);
    const std::string_view text =
        std::string_view(self->m_editor.buffer().text()).substr(range.from, range.to - range.from);
    const auto caret = static_cast<int>(self->m_editor.caret() - range.from);
    gtk_im_context_set_surrounding_with_selection(context, text.data(), static_cast<int>(text.size()), caret, caret);
    return TRUE;
}

// `offset` counts characters from the caret, negative before it. With -2 and 3, the caret steps
// back two, then three characters are selected forwards and erased.
gboolean SourceView::on_delete_surrounding(GtkIMContext*, int offset, int characters, SourceView* self)
{
    try {
        TextEditor& editor = self->m_editor;
        for (; offset < 0; ++offset)
            editor.move(Motion::Left, false);
        for (; offset > 0; --offset)
            editor.move(Motion::Right, false);
        for (; characters > 0; --characters)
            editor.move(Motion::Right, true);
        editor.erase(Motion::Right);
        self->edited();
    } catch (const std::exception& error) {
        g_warning("Deleting around the caret failed: %s", error.what());
    }
    return TRUE;
}

// The caret and the frame are drawn only with the focus, so both focus handlers redraw.
void SourceView::on_focus_enter()
{
    gtk_im_context_focus_in(m_input_method.get());
    m_area.queue_draw();
}

void SourceView::on_focus_leave()
{
    gtk_im_context_focus_out(m_input_method.get());
    m_area.queue_draw();
}

void SourceView::on_pressed(int presses, double x, double y)
{
    m_area.grab_focus();
    // Kept for on_drag_update(), which gets distances from the pressed point, not positions.
    m_drag_x = x;
    m_drag_y = y;
    const auto state = m_area.get_display()->get_default_seat()->get_keyboard()->get_modifier_state();
    // Shift extends the selection on a single press only; a double click must first put the caret
    // down afresh, as select_word() starts from it.
    place_caret(x, y, presses == 1 && (state & Gdk::ModifierType::SHIFT_MASK) == Gdk::ModifierType::SHIFT_MASK);
    if (presses == 2) m_editor.select_word();
    caret_moved();
}

// The anchor stays in the text while the view scrolls, and caret_moved() brings the caret's end
// into view, so a drag past the edge scrolls along.
void SourceView::on_drag_update(double dx, double dy)
{
    place_caret(m_drag_x + dx, m_drag_y + dy, true);
    caret_moved();
}

void SourceView::place_caret(double x, double y, bool extend)
{
    const double row = std::floor((y + m_vadjustment->get_value()) / row_height());
    const auto line = static_cast<std::size_t>(std::max(row, 0.0));
    m_editor.place(line, to_units(x + m_hadjustment->get_value()), extend);
}

// Whole rows that fit, but at least one, so that Page Up and Page Down move even in a very low
// box.
std::size_t SourceView::page_rows() const
{
    return static_cast<std::size_t>(std::max(1.0, std::floor(m_area.get_height() / row_height())));
}

// Draws the rows that touch the view: scrolled to 130, with rows of 20 and a height of 400, rows 6
// to 27, the first at y = -10. The caret and the frame come last, on top of the text.
void SourceView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height)
{
    const double top = m_vadjustment->get_value();
    const auto first = static_cast<std::size_t>(std::max(0.0, std::floor(top / row_height())));
    const std::size_t last = std::min(m_editor.buffer().line_count(),
                                      static_cast<std::size_t>(std::ceil((top + height) / row_height())) + 1);
    for (std::size_t line = first; line < last; ++line)
        draw_row(cr, line, static_cast<double>(line) * row_height() - top, width);
    if (!m_area.has_focus()) return;
    draw_caret(cr);
    set_source(cr, accent, 0.5);
    // A line one pixel wide is centred on its path; the half pixel makes it fill whole pixels.
    cr->rectangle(0.5, 0.5, width - 1.0, height - 1.0);
    cr->set_line_width(1);
    cr->stroke();
}

void SourceView::draw_row(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t line, double y, int width)
{
    // The selection lies under the text and leaves its own colour set, so the text's colour is set
    // after it.
    draw_selection(cr, line, y);
    set_source(cr, m_area.get_style_context()->get_color());
    const double left = m_hadjustment->get_value();
    const TextGeometry::Span span = m_editor.geometry().span(line, to_units(left), to_units(left + width) + 1);
    // Each stretch between tabs is laid out on its own, at the pen position
    // that the tab stops give.
    const std::string_view text = m_editor.buffer().text();
    std::size_t segment = span.from;
    std::int64_t segment_x = span.x;
    std::int64_t x = span.x;
    // decode_utf8() moves `offset` on. Every character is walked, not just the tabs, because a
    // tab's width depends on where the pen stands: with letters 8 pixels wide and stops every 64,
    // "ab", a tab and "c" draw "ab" at 0 and "c" at 64.
    for (std::size_t offset = span.from; offset < span.to;) {
        const std::size_t start = offset;
        const char32_t character = decode_utf8(text, offset);
        x = m_editor.geometry().after(character, x);
        if (character != '\t') continue;
        draw_segment(cr, segment, start, to_pixels(segment_x) - left, y);
        segment = offset;
        segment_x = x;
    }
    // The stretch after the last tab, which no tab closes; it is empty when the span ends with
    // one.
    draw_segment(cr, segment, span.to, to_pixels(segment_x) - left, y);
}

// Clips the selection to the line: for a line from 10 to 20 and a selection from 15 to 30, it
// fills from 15 to 20 and adds the line break. A selection that ends right at the line's start
// passes the test, but its rectangle has no width.
void SourceView::draw_selection(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t line, double y)
{
    const TextEditor::Range selection = m_editor.selection();
    const TextBuffer& buffer = m_editor.buffer();
    const std::size_t start = buffer.line_start(line);
    const std::size_t end = buffer.line_end(line);
    if (selection.from == selection.to || selection.to < start || selection.from > end) return;
    const double left = m_hadjustment->get_value();
    const double from = to_pixels(m_editor.geometry().x_of(std::max(selection.from, start)));
    double to = to_pixels(m_editor.geometry().x_of(std::min(selection.to, end)));
    // A selected line break shows as a space's width.
    if (selection.to > end) to += to_pixels(m_advances.advance(' '));
    set_source(cr, accent, 0.35);
    cr->rectangle(from - left, y, to - from, row_height());
    cr->fill();
}

// `from` and `to` must lie on character boundaries, as the layout takes UTF-8. Only this stretch
// is copied, and m_layout is reused for each.
void SourceView::draw_segment(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t from, std::size_t to, double x,
                              double y)
{
    if (from == to) return;
    m_layout->set_text(Glib::ustring(m_editor.buffer().text().substr(from, to - from)));
    cr->move_to(x, y);
    m_layout->show_in_cairo_context(cr);
}

void SourceView::draw_caret(const Cairo::RefPtr<Cairo::Context>& cr)
{
    const std::size_t caret = m_editor.caret();
    const double x = to_pixels(m_editor.geometry().x_of(caret)) - m_hadjustment->get_value();
    const double y = static_cast<double>(m_editor.buffer().line_of(caret)) * row_height() - m_vadjustment->get_value();
    set_source(cr, m_area.get_style_context()->get_color());
    // Rounded down to a whole pixel, or the thin bar would blur across two columns.
    cr->rectangle(std::floor(x), y, 1, row_height());
    cr->fill();
}

} // namespace wendaro
