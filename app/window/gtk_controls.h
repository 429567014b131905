// The controls of walk/controls.h over GTK widgets. Each adapter owns its
// widget; the window places it.
#pragma once

#include "app/source_view/source_view.h"
#include "app/window/display_lag.h"
#include "app/window/entry_model.h"
#include "walk/controls.h"
#include "walk/text_pool.h"
#include "walk/user_acts.h"

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro {

// Whether the keyboard focus is in control or in a widget of its own.
bool holds_focus(const Gtk::Widget& control);

// Text1: the page-source box.
class SourceTextBox final : public TextBox {
public:
    explicit SourceTextBox(std::string_view initial);
    Gtk::Widget& widget() { return m_view; }
    // What a screen reader presents as this control: the part that takes the focus.
    Gtk::Accessible& accessible() { return m_view.text_area(); }
    std::string text() const override;
    SharedText shared_text() const override;

protected:
    void replace_text(std::string_view text) override;
    void take_text(std::string&& text) override;

private:
    void on_realize();

    SourceView m_view;
};

// Text2: a single-line entry. GTK's own "changed" is not the box's change:
// it comes twice for one rewrite; TextBox raises the change once. The box
// keeps the whole text written into it, shows its readable part (the entry
// would keep 65,534 bytes and lay them all out), and gives back the whole
// text until the user edits the box. What the user types is not written
// over while they are at it: the program's writes leave the user's text
// standing until it has been taken or the user has gone elsewhere.
class EntryTextBox final : public TextBox {
public:
    explicit EntryTextBox(std::string_view initial);
    Gtk::Entry& widget() { return m_entry; }
    Gtk::Accessible& accessible() { return m_entry; }
    std::string text() const override { return *m_text; }
    SharedText shared_text() const override { return m_text; }
    // Whether the user is still at their text: by default while the focus
    // is in the box.
    void keep_users_text_while(std::function<bool()> editing) { m_editing = std::move(editing); }
    // The user's text has been taken: the program's writes go in again.
    void release_users_text() { m_users_text = false; }
    // The program's writes show through lag; without one, at once.
    void show_with(DisplayLag& lag) { m_shows.lag_with(lag); }

protected:
    void replace_text(std::string_view text) override;
    void share_text(SharedText text) override;

private:
    void show(const Glib::ustring& text);
    void on_changed();

    Gtk::Entry m_entry;
    SharedText m_text;
    bool m_writing = false;
    bool m_users_text = false;
    std::function<bool()> m_editing;
    LaggedShows m_shows;
};

// Text3: never shown, so no widget: it holds a text of any length itself.
class HiddenTextBox final : public TextBox {
public:
    explicit HiddenTextBox(std::string_view initial) : m_text(share(std::string(initial))) {}
    std::string text() const override { return *m_text; }
    SharedText shared_text() const override { return m_text; }

protected:
    void replace_text(std::string_view text) override { m_text = share(std::string(text)); }
    void share_text(SharedText text) override { m_text = std::move(text); }

private:
    SharedText m_text;
};

class LabelControl final : public Label {
public:
    explicit LabelControl(std::string_view initial);
    Gtk::Widget& widget() { return m_label; }
    Gtk::Accessible& accessible() { return m_label; }
    void set_caption(std::string_view caption) override;
    void show() override;
    // Each caption shows through lag, in turn; without one, at once.
    void show_with(DisplayLag& lag) { m_shows.lag_with(lag); }

private:
    // Its size is its place on the form, not its text: a new caption is
    // drawn without laying the window out again.
    Gtk::Inscription m_label;
    LaggedShows m_shows;
};

// A font's line height, found once for as long as the font stays.
class LineHeight {
public:
    int of(const Gtk::Widget& widget);

private:
    std::optional<Pango::FontDescription> m_font;
    int m_height = 0;
};

// List1 and List2: a list view over a string list. The user's choice of a
// row (a click, Space or Enter on it, or an arrow key that moves the
// selection there) selects and loads that entry, as an act of the user's.
// Appends wait in a batch that goes into GTK's model with one splice when
// the main loop next runs (in a step, during its pause), or at a select, so
// a step's thousands of appends cost one update of the view; counts and
// reads see them at once. GTK makes rows for the first two hundred entries
// whether the list shows or not: a list that has never been on screen gives
// them no content, and the rows of one that shows ask for a line's height
// and lay their text out only when drawn.
class ListViewBox final : public ListBox {
public:
    // Entries that repeat a text share the pool's.
    explicit ListViewBox(TextPool& texts);
    ~ListViewBox() override;
    Gtk::Widget& widget() { return m_scroller; }
    Gtk::Accessible& accessible() { return m_view; }
    ListIndex selected_index() const override;
    void clear() override;
    void show() override;
    // Tab's way into the list, which is one stop: at its selected row.
    bool focus_row(Gtk::DirectionType direction);
    // The user's choices wait with the user's other acts; without, they run at once.
    void act_through(UserActs& acts) { m_acts = &acts; }
    // The program's selections show through lag; without one, at once.
    void show_with(DisplayLag& lag) { m_shows.lag_with(lag); }

protected:
    std::size_t entry_count() const override;
    SharedText entry_text(std::size_t index) const override;
    void append_entry(std::string_view text) override;
    void select_entry(std::size_t index) override;

private:
    void flush();
    bool on_flush_idle();
    void show_selected(guint position);
    void splice_waiting();
    void on_first_map();
    void on_setup_row(const Glib::RefPtr<Gtk::ListItem>& item);
    void on_bind_row(const Glib::RefPtr<Gtk::ListItem>& item);
    void on_teardown_row(const Glib::RefPtr<Gtk::ListItem>& item);
    void on_pressed(int presses, double x, double y);
    bool on_key_pressed(guint keyval, guint keycode, Gdk::ModifierType state);
    void on_selection_changed(guint position, guint n_items);
    void user_chose(guint position);

    TextPool& m_texts;
    LineHeight m_row_height;
    EntryModel m_entries;
    Glib::RefPtr<Gtk::SingleSelection> m_selection;
    Glib::RefPtr<Gtk::SignalListItemFactory> m_factory = Gtk::SignalListItemFactory::create();
    Glib::RefPtr<Gtk::GestureClick> m_press = Gtk::GestureClick::create();
    Glib::RefPtr<Gtk::EventControllerKey> m_keys = Gtk::EventControllerKey::create();
    UserActs* m_acts = nullptr;
    LaggedShows m_shows;
    // The rows that have content now; the view, going first, tears them down.
    std::set<Gtk::ListItem*> m_rows;
    Gtk::ListView m_view;
    Gtk::ScrolledWindow m_scroller;
    sigc::connection m_first_map;
    std::vector<SharedText> m_waiting;
    sigc::connection m_flush;
    ListIndex m_selected = -1;
    // Set while the program changes the entries or the selection itself, so
    // that only the user's selections raise the click from GTK's signal.
    bool m_changing = false;
};

} // namespace wendaro
