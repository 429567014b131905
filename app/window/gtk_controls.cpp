#include "app/window/gtk_controls.h"

#include "app/window/blocked_signal.h"
#include "platform/text/readable_text.h"
#include "walk/utf8.h"

#include <gtkmm/eventcontrollerlegacy.h>

#include <utility>

namespace wendaro {
namespace {

// The widgets take valid UTF-8 only.
Glib::ustring valid_utf8(std::string_view text)
{
    return Glib::ustring(make_valid_utf8(text));
}

} // namespace

bool holds_focus(const Gtk::Widget& control)
{
    const Gtk::Root* const root = control.get_root();
    const Gtk::Widget* const focus = root ? root->get_focus() : nullptr;
    return focus && (focus == &control || focus->is_ancestor(const_cast<Gtk::Widget&>(control)));
}

SourceTextBox::SourceTextBox(std::string_view initial)
{
    m_view.set_text(std::string(initial));
    m_view.signal_realize().connect(sigc::mem_fun(*this, &SourceTextBox::on_realize));
}

std::string SourceTextBox::text() const
{
    return m_view.text();
}

SharedText SourceTextBox::shared_text() const
{
    return m_view.shared_text();
}

void SourceTextBox::replace_text(std::string_view text)
{
    m_view.set_text(std::string(text));
}

// A fetched page goes into the view as it came, without a copy.
void SourceTextBox::take_text(std::string&& text)
{
    m_view.set_text(std::move(text));
}

// The view draws with the font it is given; give it the one the window's
// style sets, now that the style applies.
void SourceTextBox::on_realize()
{
    m_view.set_font(m_view.text_area().get_pango_context()->get_font_description());
}

EntryTextBox::EntryTextBox(std::string_view initial)
{
    m_users_edit = m_entry.signal_changed().connect(sigc::mem_fun(*this, &EntryTextBox::on_users_edit));
    // Before the entry's own handling of a press or a key, which places the
    // caret, selects or edits.
    auto events = Gtk::EventControllerLegacy::create();
    events->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    events->signal_event().connect(sigc::mem_fun(*this, &EntryTextBox::on_event), false);
    m_entry.add_controller(events);
    replace_text(initial);
}

void EntryTextBox::replace_text(std::string_view text)
{
    share_text(share(std::string(text)));
}

// The entry takes valid UTF-8 only; a text that is kept as it came.
void EntryTextBox::share_text(SharedText text)
{
    if (keeps_users_text()) return;
    m_author = Author::program;
    m_text = is_clean_utf8(*text) ? std::move(text) : share(make_valid_utf8(*text));
    // A text the user starts to touch before it shows stays theirs.
    m_shows.show([this, text = m_text, shown = Glib::ustring(std::string(readable_part(*m_text)))] {
        if (m_author == Author::program) show(text, shown);
    });
}

bool EntryTextBox::keeps_users_text() const
{
    return m_author == Author::user && (m_editing ? m_editing() : holds_focus(m_entry));
}

void EntryTextBox::show(const SharedText& text, const Glib::ustring& shown)
{
    const BlockedSignals programs{m_users_edit};
    m_entry.set_text(shown);
    m_shown = text;
}

// From now on the box holds what it shows.
void EntryTextBox::on_users_edit()
{
    m_text = m_shown = share(m_entry.get_text());
    m_author = Author::user;
}

// A press or a key in the box: the user places the caret, selects or
// edits what it shows, which may be an earlier text than the one last
// written. A selection that comes with the focus is GTK's, not the user's.
bool EntryTextBox::on_event(const Glib::RefPtr<const Gdk::Event>& event)
{
    const Gdk::Event::Type type = event->get_event_type();
    if (m_author == Author::program &&
        (type == Gdk::Event::Type::BUTTON_PRESS || type == Gdk::Event::Type::KEY_PRESS)) {
        m_text = m_shown;
        m_author = Author::user;
    }
    return false;
}

LabelControl::LabelControl(std::string_view initial)
{
    m_label.set_wrap_mode(Pango::WrapMode::WORD);
    m_label.set_xalign(0);
    m_label.set_yalign(0);
    set_caption(initial);
}

void LabelControl::set_caption(std::string_view caption)
{
    m_shows.show([this, text = valid_utf8(caption)] { m_label.set_text(text); });
}

void LabelControl::show()
{
    m_label.set_visible(true);
}

} // namespace wendaro
