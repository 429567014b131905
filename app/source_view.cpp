/*
 * Draws a text between two scroll bars, touching only the rows and characters in view. Setting the
 * text or the font measures the buffer with the advances of single characters, then takes the
 * scroll ranges from the widest line and the line count. Scrolling moves the two adjustments,
 * whose change asks for a redraw; drawing reads them back to pick the rows, and the geometry picks
 * the characters within a row. The geometry counts in Pango units, scrolling and drawing in
 * pixels, so positions pass through to_pixels and to_units on the way.
 */
#include "app/source_view.h"

#include <algorithm>
#include <cmath>

namespace wendaro {

namespace {

// Positions come from the sum of single characters' advances; kerning and
// ligatures would move the drawn glyphs away from them.
Pango::AttrList plain_glyphs()
{
    Pango::AttrList attributes;
    auto features = Pango::Attribute::create_attr_font_features("kern 0, liga 0, clig 0");
    attributes.insert(features);
    return attributes;
}

double to_pixels(std::int64_t units)
{
    return static_cast<double>(units) / PANGO_SCALE;
}

std::int64_t to_units(double pixels)
{
    // Rounds down, not toward zero, so that a position left of zero stays there: -0.25 pixels give
    // -256 units, and less than one unit below zero gives -1, not 0.
    return static_cast<std::int64_t>(std::floor(pixels * PANGO_SCALE));
}

std::string encode_utf8(char32_t character)
{
    return Glib::ustring(1, static_cast<gunichar>(character)).raw();
}

} // namespace

void PangoAdvances::set_font(const Glib::RefPtr<Pango::Context>& context, const Pango::FontDescription& font)
{
    m_layout = Pango::Layout::create(context);
    m_layout->set_font_description(font);
    auto attributes = plain_glyphs();
    m_layout->set_attributes(attributes);
    // The former font's widths must go before advance(' ') is asked for, or the tab width would
    // come from the old space.
    m_cache.clear();
    // At least one unit, so that tab stops stay apart even in a font whose space has no width.
    m_tab_width = std::max(8 * advance(' '), 1);
    m_layout->set_text("Xg");
    int width = 0;
    m_layout->get_pixel_size(width, m_row_height);
    // Drawing divides by the row height, so it must not be zero.
    m_row_height = std::max(m_row_height, 1);
}

// Lays a character out on first request and answers from the cache until set_font clears it.
// Measuring overwrites the text of m_layout, so nothing may rely on what that layout held before.
std::int32_t PangoAdvances::advance(char32_t character) const
{
    const auto cached = m_cache.find(character);
    if (cached != m_cache.end()) return cached->second;
    m_layout->set_text(encode_utf8(character));
    const std::int32_t width = m_layout->get_logical_extents().get_width();
    m_cache.emplace(character, width);
    return width;
}

std::int32_t PangoAdvances::tab_width() const
{
    return m_tab_width;
}

SourceView::SourceView()
    : m_hadjustment(Gtk::Adjustment::create(0, 0, 0)), m_vadjustment(Gtk::Adjustment::create(0, 0, 0)),
      m_hbar(m_hadjustment, Gtk::Orientation::HORIZONTAL), m_vbar(m_vadjustment, Gtk::Orientation::VERTICAL)
{
    add_css_class("view");
    m_area.set_hexpand(true);
    m_area.set_vexpand(true);
    m_area.set_focusable(true);
    m_area.set_can_focus(true);
    m_area.set_overflow(Gtk::Overflow::HIDDEN);
    m_area.set_draw_func(sigc::mem_fun(*this, &SourceView::on_draw));
    m_area.signal_resize().connect(sigc::mem_fun(*this, &SourceView::on_resize));
    auto scroll = Gtk::EventControllerScroll::create();
    scroll->set_flags(Gtk::EventControllerScroll::Flags::BOTH_AXES);
    scroll->signal_scroll().connect(sigc::mem_fun(*this, &SourceView::on_scroll), false);
    m_area.add_controller(scroll);
    // Wheel and scroll bars change the same adjustments, so these two handlers repaint for either.
    m_hadjustment->signal_value_changed().connect([this] { m_area.queue_draw(); });
    m_vadjustment->signal_value_changed().connect([this] { m_area.queue_draw(); });
    attach(m_area, 0, 0);
    attach(m_vbar, 1, 0);
    attach(m_hbar, 0, 1);
    m_font = m_area.get_pango_context()->get_font_description();
    remeasure();
}

void SourceView::set_text(std::string_view text)
{
    m_buffer.assign(text);
    // The geometry must be measured after the buffer has changed and before update_ranges reads
    // its widest line.
    m_geometry.measure(m_advances);
    update_ranges();
    m_hadjustment->set_value(0);
    m_vadjustment->set_value(0);
    m_area.queue_draw();
}

std::string SourceView::text() const
{
    return m_buffer.text();
}

void SourceView::set_font(const Pango::FontDescription& font)
{
    m_font = font;
    remeasure();
}

void SourceView::remeasure()
{
    m_advances.set_font(m_area.get_pango_context(), m_font);
    m_layout = Pango::Layout::create(m_area.get_pango_context());
    m_layout->set_font_description(m_font);
    auto attributes = plain_glyphs();
    m_layout->set_attributes(attributes);
    m_geometry.measure(m_advances);
    update_ranges();
    m_area.queue_draw();
}

void SourceView::update_ranges()
{
    // The scroll values are passed back in, and GTK clamps them to the new range. A vertical page
    // step is the height less one row, so one row stays in sight: 380 pixels for a height of 400
    // and rows of 20.
    const double width = m_area.get_width();
    const double height = m_area.get_height();
    const double step = row_height();
    // One pixel more than the widest line, so that a caret at its end shows.
    m_hadjustment->configure(m_hadjustment->get_value(), 0, to_pixels(m_geometry.widest()) + 2, step * 2,
                             std::max(width * 0.9, step), width);
    m_vadjustment->configure(m_vadjustment->get_value(), 0, static_cast<double>(m_buffer.line_count()) * step, step,
                             std::max(height - step, step), height);
}

void SourceView::on_resize(int, int)
{
    update_ranges();
}

bool SourceView::on_scroll(double dx, double dy)
{
    const double step = row_height() * 3;
    m_hadjustment->set_value(m_hadjustment->get_value() + dx * step);
    m_vadjustment->set_value(m_vadjustment->get_value() + dy * step);
    return true;
}

void SourceView::on_draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height)
{
    const double top = m_vadjustment->get_value();
    const auto first = static_cast<std::size_t>(std::max(0.0, std::floor(top / row_height())));
    // With rows of 20 pixels, a top of 50 and a height of 100, first is 2 and last is at most 9.
    // Row 2 starts at -10, partly hidden; when top lies past the text, the loop does not run.
    const std::size_t last =
        std::min(m_buffer.line_count(), static_cast<std::size_t>(std::ceil((top + height) / row_height())) + 1);
    const Gdk::RGBA colour = m_area.get_style_context()->get_color();
    cr->set_source_rgba(colour.get_red(), colour.get_green(), colour.get_blue(), colour.get_alpha());
    for (std::size_t line = first; line < last; ++line)
        draw_row(cr, line, static_cast<double>(line) * row_height() - top, width);
}

void SourceView::draw_row(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t line, double y, int width)
{
    const double left = m_hadjustment->get_value();
    // to_units rounds down, so one unit is added to keep the range from ending short of the right
    // edge.
    const TextGeometry::Span span = m_geometry.span(line, to_units(left), to_units(left + width) + 1);
    // Each stretch between tabs is laid out on its own, at the pen position
    // that the tab stops give.
    const std::string_view text = m_buffer.text();
    std::size_t segment = span.from;
    std::int64_t segment_x = span.x;
    std::int64_t x = span.x;
    for (std::size_t offset = span.from; offset < span.to;) {
        const std::size_t start = offset;
        const char32_t character = decode_utf8(text, offset);
        x = m_geometry.after(character, x);
        // For "ab", a tab and "c", the tab draws bytes 0 to 2 and starts the next segment at byte
        // 3, at the pen position after the tab. The tab itself is not drawn.
        if (character != '\t') continue;
        draw_segment(cr, segment, start, to_pixels(segment_x) - left, y);
        segment = offset;
        segment_x = x;
    }
    draw_segment(cr, segment, span.to, to_pixels(segment_x) - left, y);
}

void SourceView::draw_segment(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t from, std::size_t to, double x,
                              double y)
{
    // Neighbouring tabs, or one at either end of the span, leave empty segments.
    if (from == to) return;
    m_layout->set_text(Glib::ustring(m_buffer.text().substr(from, to - from)));
    cr->move_to(x, y);
    m_layout->show_in_cairo_context(cr);
}

} // namespace wendaro
