// The text boxes and the label of walk/controls.h over GTK widgets (the
// lists are in list_view_box.h). Each adapter owns its widget; the window
// places it.
#pragma once

#include "app/source_view/source_view.h"
#include "app/window/display_lag.h"
#include "walk/controls.h"

#include <gtkmm.h>

#include <functional>
#include <string>
#include <string_view>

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
// text until the user edits the box. What the user has touched (edited,
// selected some of, or clicked into to place the caret) is not written over
// while they are at it: the program's writes leave the user's text standing
// until it has been taken or the user has gone elsewhere.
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
    void release_users_text() { m_author = Author::program; }
    // The program's writes show through lag; without one, at once.
    void show_with(DisplayLag& lag) { m_shows.lag_with(lag); }

protected:
    void replace_text(std::string_view text) override;
    void share_text(SharedText text) override;

private:
    // Whose text the box holds: the program's, as written last, or the
    // user's, since they touched it.
    enum class Author { program, user };

    bool keeps_users_text() const;
    void show(const SharedText& text, const Glib::ustring& shown);
    void on_users_edit();
    bool on_event(const Glib::RefPtr<const Gdk::Event>& event);

    Gtk::Entry m_entry;
    SharedText m_text;
    // The text whose readable part the entry shows; a write may wait to show.
    SharedText m_shown;
    Author m_author = Author::program;
    std::function<bool()> m_editing;
    // Blocked while the program shows its own text.
    sigc::connection m_users_edit;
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

} // namespace wendaro
