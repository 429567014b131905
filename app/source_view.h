// The page-source box: a text view of its own over one buffer of UTF-8 that
// lays out only the characters it shows, so that a page of many megabytes on
// one line appears at once. No wrapping; both scroll bars.
#pragma once

#include "app/text_buffer.h"
#include "app/text_geometry.h"

#include <gtkmm.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wendaro {

// A font's advances, measured once per character with Pango.
class PangoAdvances : public Advances {
public:
    void set_font(const Glib::RefPtr<Pango::Context>& context, const Pango::FontDescription& font);
    std::int32_t advance(char32_t character) const override;
    std::int32_t tab_width() const override;
    int row_height() const { return m_row_height; }

private:
    Glib::RefPtr<Pango::Layout> m_layout;
    mutable std::unordered_map<char32_t, std::int32_t> m_cache;
    std::int32_t m_tab_width = 1;
    int m_row_height = 1;
};

class SourceView : public Gtk::Grid {
public:
    SourceView();

    // Replaces everything; bytes that are no UTF-8, and NUL, become U+FFFD.
    void set_text(std::string_view text);
    // Exactly what was set, plus what the user typed.
    std::string text() const;
    void set_font(const Pango::FontDescription& font);

    Glib::RefPtr<Gtk::Adjustment> get_hadjustment() const { return m_hadjustment; }
    Glib::RefPtr<Gtk::Adjustment> get_vadjustment() const { return m_vadjustment; }
    // The area that draws the text, takes the focus and the input.
    Gtk::Widget& text_area() { return m_area; }

private:
    void on_draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
    void on_resize(int width, int height);
    bool on_scroll(double dx, double dy);

    void draw_row(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t line, double y, int width);
    void draw_segment(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t from, std::size_t to, double x, double y);
    void remeasure();
    void update_ranges();
    double row_height() const { return m_advances.row_height(); }

    TextBuffer m_buffer;
    PangoAdvances m_advances;
    TextGeometry m_geometry{m_buffer};
    Pango::FontDescription m_font;
    Glib::RefPtr<Pango::Layout> m_layout;

    Gtk::DrawingArea m_area;
    Glib::RefPtr<Gtk::Adjustment> m_hadjustment;
    Glib::RefPtr<Gtk::Adjustment> m_vadjustment;
    Gtk::Scrollbar m_hbar;
    Gtk::Scrollbar m_vbar;
};

} // namespace wendaro
