// List1 and List2 over GTK's list view, and the model of the program's own
// under it.
#pragma once

#include "app/window/before_next_frame.h"
#include "app/window/display_lag.h"
#include "app/window/entry_model.h"
#include "app/window/users_hand.h"
#include "walk/controls.h"
#include "walk/text_pool.h"
#include "walk/user_acts.h"

#include <gtkmm.h>

#include <functional>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace wendaro {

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
// While the user works in the list, the program's selection does not
// scroll it; once they have left, it does.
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
    Gtk::Widget& widget() { return m_scroller; }
    Gtk::Accessible& accessible() { return m_view; }
    ListIndex selected_index() const override;
    void clear() override;
    void show() override;
    // Tab's way into the list, which is one stop: at its selected row.
    bool focus_row(Gtk::DirectionType direction);
    // The user's choices wait with the user's other acts; without, they run at once.
    void act_through(UserActs& acts) { m_acts = &acts; }
    // Where the user's choice of an entry goes that the list no longer holds
    // where it was chosen by the time the choice runs.
    void load_gone_choices_with(std::function<void(const SharedText& entry)> load) { m_load_gone = std::move(load); }
    // The program's selections show through lag; without one, at once.
    void show_with(DisplayLag& lag) { m_shows.lag_with(lag); }

protected:
    std::size_t entry_count() const override;
    SharedText entry_text(std::size_t index) const override;
    void append_entry(std::string_view text) override;
    void select_entry(std::size_t index) override;

private:
    void flush();
    void show_selected(guint position);
    void scroll_to(guint position);
    void follow_selection();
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
    std::function<void(const SharedText& entry)> m_load_gone;
    LaggedShows m_shows;
    // The rows that have content now; the view, going first, tears them down.
    std::set<Gtk::ListItem*> m_rows;
    Gtk::ListView m_view;
    Gtk::ScrolledWindow m_scroller;
    UsersHand m_hand{m_scroller, [this] { follow_selection(); }};
    // A selection shown while the user worked in the list, not yet scrolled to.
    bool m_scroll_waits = false;
    sigc::connection m_first_map;
    std::vector<SharedText> m_waiting;
    BeforeNextFrame m_splice{[this] { splice_waiting(); }};
    ListIndex m_selected = -1;
    // Blocked while the program changes the entries or the selection itself:
    // only the user's selections raise the click from GTK's signal.
    sigc::connection m_selection_changed;
};

} // namespace wendaro
