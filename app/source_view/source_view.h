// The page-source box: a text view of its own over one buffer of UTF-8 that
// lays out only the characters it shows, so that a page of many megabytes on
// one line appears at once. No wrapping; both scroll bars; it takes typing,
// the mouse, the clipboard and input methods as a text box does.
#pragma once

#include "app/page_source/text_editor.h"
#include "app/page_source/text_geometry.h"
#include "app/source_view/pango_advances.h"
#include "app/source_view/text_area.h"

#include <gtkmm.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace wendaro {

class SourceView : public Gtk::Grid {
public:
    SourceView();
    ~SourceView() override;
    SourceView(const SourceView&) = delete;
    SourceView& operator=(const SourceView&) = delete;

    // Replaces everything, taking the text over; bytes that are no UTF-8,
    // and NUL, become U+FFFD.
    void set_text(std::string text);
    // Exactly what was set, plus what the user typed.
    std::string text() const;
    // The same, without a copy: what is shared stays as it is when the text changes.
    std::shared_ptr<const std::string> shared_text() const { return m_editor.buffer().shared(); }
    void set_font(const Pango::FontDescription& font);

    Glib::RefPtr<Gtk::Adjustment> get_hadjustment() const { return m_hadjustment; }
    Glib::RefPtr<Gtk::Adjustment> get_vadjustment() const { return m_vadjustment; }
    // The area that draws the text and takes the focus, the keys and the mouse.
    Gtk::Widget& text_area() { return m_area; }
    // Where the caret stands, as a byte offset into text().
    std::size_t caret() const { return m_editor.caret(); }
    std::string selected_text() const { return m_editor.selected_text(); }

private:
    void on_draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height);
    void on_resize(int width, int height);
    bool on_scroll(double dx, double dy);
    bool on_key_pressed(guint keyval, guint keycode, Gdk::ModifierType state);
    // gtkmm 4.8 wraps no input method context: its signals come through these.
    static void on_commit(GtkIMContext* context, const char* text, SourceView* self);
    static gboolean on_retrieve_surrounding(GtkIMContext* context, SourceView* self);
    static gboolean on_delete_surrounding(GtkIMContext* context, int offset, int characters, SourceView* self);
    void on_focus_enter();
    void on_focus_leave();
    void on_pressed(int presses, double x, double y);
    void on_drag_update(double dx, double dy);
    void on_paste_ready(Glib::RefPtr<Gio::AsyncResult>& result);

    void connect_input();
    bool run_command(guint keyval, bool control, bool shift);
    void copy();
    void cut();
    void paste();
    void insert(std::string_view text);
    void edited();
    void caret_moved();
    void announce_caret();
    void scroll_to_caret();
    void place_caret(double x, double y, bool extend);
    std::size_t page_rows() const;

    void draw_row(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t line, double y, int width);
    void draw_selection(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t line, double y);
    void draw_segment(const Cairo::RefPtr<Cairo::Context>& cr, std::size_t from, std::size_t to, double x, double y);
    void draw_caret(const Cairo::RefPtr<Cairo::Context>& cr);
    void remeasure();
    void update_ranges();
    double row_height() const { return m_advances.row_height(); }

    PangoAdvances m_advances;
    TextEditor m_editor{m_advances};
    Pango::FontDescription m_font;
    Glib::RefPtr<Pango::Layout> m_layout;

    TextArea m_area{m_editor};
    Glib::RefPtr<Gtk::Adjustment> m_hadjustment;
    Glib::RefPtr<Gtk::Adjustment> m_vadjustment;
    Gtk::Scrollbar m_hbar;
    Gtk::Scrollbar m_vbar;
    Glib::RefPtr<Gtk::EventControllerScroll> m_scroll = Gtk::EventControllerScroll::create();
    struct Unref {
        void operator()(gpointer object) const { g_object_unref(object); }
    };
    std::unique_ptr<GtkIMContext, Unref> m_input_method{gtk_im_multicontext_new()};
    double m_drag_x = 0;
    double m_drag_y = 0;
};

} // namespace wendaro
