#include "app/window/list_view_box.h"

#include "app/window/blocked_signal.h"
#include "app/window/boundary.h"
#include "walk/utf8.h"

#include <string>
#include <utility>

namespace wendaro {

namespace {

// The style class of the list views whose rows change at once.
constexpr std::string_view rows_at_once = "wendaro-rows-at-once";

} // namespace

int LineHeight::of(const Gtk::Widget& widget)
{
    // GTK's own context of the widget, which it keeps; nothing is copied
    // while the font stays.
    PangoContext* const context = gtk_widget_get_pango_context(const_cast<GtkWidget*>(widget.gobj()));
    const PangoFontDescription* const font = pango_context_get_font_description(context);
    if (m_font && pango_font_description_equal(m_font->gobj(), font)) return m_height;
    PangoLayout* const layout = pango_layout_new(context);
    pango_layout_get_pixel_size(layout, nullptr, &m_height);
    g_object_unref(layout);
    m_font = Pango::FontDescription(const_cast<PangoFontDescription*>(font), true);
    return m_height;
}

namespace {

// A row's text: a label that asks for its font's line and no width, so that
// a row is made without laying its text out; only a row drawn does.
class RowLabel final : public Gtk::Label {
public:
    RowLabel(LineHeight& height, GtkListItem* item) : m_height(height), m_item(item)
    {
        set_xalign(0);
        set_hexpand(true);
    }
    // Where the row stands in the list now.
    guint position() const { return gtk_list_item_get_position(m_item); }

protected:
    void measure_vfunc(Gtk::Orientation orientation, int, int& minimum, int& natural, int& minimum_baseline,
                       int& natural_baseline) const override
    {
        minimum_baseline = natural_baseline = -1;
        minimum = natural = orientation == Gtk::Orientation::VERTICAL ? m_height.of(*this) : 0;
    }

private:
    LineHeight& m_height;
    // The list item that holds the label outlives it.
    GtkListItem* m_item;
};

} // namespace

ListViewBox::ListViewBox(TextPool& texts)
    : m_texts(texts), m_selection(Glib::wrap(gtk_single_selection_new(G_LIST_MODEL(g_object_ref(m_entries.list())))))
{
    m_view.add_css_class(std::string(rows_at_once));
    m_selection->set_autoselect(false);
    m_selection_changed =
        m_selection->signal_selection_changed().connect(sigc::mem_fun(*this, &ListViewBox::on_selection_changed));
    m_factory->signal_setup().connect(sigc::mem_fun(*this, &ListViewBox::on_setup_row));
    m_factory->signal_bind().connect(sigc::mem_fun(*this, &ListViewBox::on_bind_row));
    m_factory->signal_teardown().connect(sigc::mem_fun(*this, &ListViewBox::on_teardown_row));
    // Before the rows' own handling, which selects the row pressed.
    m_press->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    m_press->signal_pressed().connect(sigc::mem_fun(*this, &ListViewBox::on_pressed));
    m_view.add_controller(m_press);
    // Before the rows' own keys, which select without loading.
    m_keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    m_keys->signal_key_pressed().connect(sigc::mem_fun(*this, &ListViewBox::on_key_pressed), false);
    m_view.add_controller(m_keys);
    m_view.set_model(m_selection);
    m_first_map = m_scroller.signal_map().connect(sigc::mem_fun(*this, &ListViewBox::on_first_map));
    m_scroller.set_child(m_view);
}

ListIndex ListViewBox::selected_index() const
{
    return m_selected;
}

void ListViewBox::clear()
{
    m_splice.cancel();
    m_shows.forget();
    m_scroll_waits = false;
    m_selected = -1;
    m_waiting.clear();
    const BlockedSignals change{m_selection_changed};
    m_entries.clear();
}

void ListViewBox::show()
{
    m_scroller.set_visible(true);
}

// Without a selected row, or when it is scrolled out of the view, GTK's own
// way in: its focus row, the first unless the user has moved it, since a
// clear takes it with the rows.
bool ListViewBox::focus_row(Gtk::DirectionType direction)
{
    flush();
    m_shows.show_waiting();
    const guint selected = m_selection->get_selected();
    for (Gtk::ListItem* const row : m_rows)
        if (selected != GTK_INVALID_LIST_POSITION && row->get_position() == selected && row->get_child())
            return row->get_child()->get_parent()->grab_focus();
    return m_view.child_focus(direction);
}

std::size_t ListViewBox::entry_count() const
{
    return m_entries.size() + m_waiting.size();
}

// From the program's own entries: a read in the middle of a step leaves
// GTK's work on the rows for later.
SharedText ListViewBox::entry_text(std::size_t index) const
{
    return index < m_entries.size() ? m_entries.at(index) : m_waiting.at(index - m_entries.size());
}

void ListViewBox::append_entry(std::string_view text)
{
    // The widgets take valid UTF-8 only; most addresses are, and are kept as they came.
    m_waiting.push_back(is_clean_utf8(text) ? m_texts.share(text) : m_texts.share(make_valid_utf8(text)));
    m_splice.ask();
}

// The list holds its selection at once; GTK's view of it may lag. The
// walk's pick sends the browser on, and scrolling to the pick lays the whole
// window out (under X11 asking the X server for the screen's geometry).
void ListViewBox::select_entry(std::size_t index)
{
    flush();
    m_selected = static_cast<ListIndex>(index);
    m_shows.show([this, position = static_cast<guint>(index)] { show_selected(position); });
}

// GTK reports a new selection as the range between the rows unselected and
// selected, and updates every row it has built in that range: two changes
// of a row each cost a fraction of one across the list. The list holds
// still while the user works in it: the row aimed at stays where it is.
void ListViewBox::show_selected(guint position)
{
    {
        const BlockedSignals change{m_selection_changed};
        m_selection->set_selected(GTK_INVALID_LIST_POSITION);
        m_selection->set_selected(position);
    }
    m_scroll_waits = m_hand.at_work();
    if (!m_scroll_waits) scroll_to(position);
}

// The view scrolls to the row, building the rows around it.
void ListViewBox::scroll_to(guint position)
{
    m_view.activate_action("list.scroll-to-item", Glib::Variant<guint32>::create(position));
}

// Once the user has left the list, it shows the walk's selection again.
void ListViewBox::follow_selection()
{
    const guint selected = m_selection->get_selected();
    if (std::exchange(m_scroll_waits, false) && selected != GTK_INVALID_LIST_POSITION) scroll_to(selected);
}

void ListViewBox::flush()
{
    m_splice.cancel();
    splice_waiting();
}

void ListViewBox::splice_waiting()
{
    if (m_waiting.empty()) return;
    const BlockedSignals change{m_selection_changed};
    m_entries.append(std::move(m_waiting));
    m_waiting.clear();
}

// Rows get their content once the list is first on screen. A row's
// selection shows at once: the theme's transition on rows lays the whole
// window out again at every frame it runs (under X11 each such layout asks
// the X server for the screen's work area), and the walk selects a row
// every second.
void ListViewBox::on_first_map()
{
    m_first_map.disconnect();
    m_view.set_factory(m_factory);
    static bool styled = false;
    if (std::exchange(styled, true)) return;
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data("listview." + std::string(rows_at_once) + " > row { transition: none; }");
    Gtk::StyleContext::add_provider_for_display(m_view.get_display(), provider,
                                                GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

void ListViewBox::on_setup_row(const Glib::RefPtr<Gtk::ListItem>& item)
{
    item->set_child(*Gtk::make_managed<RowLabel>(m_row_height, item->gobj()));
    m_rows.insert(item.get());
}

void ListViewBox::on_teardown_row(const Glib::RefPtr<Gtk::ListItem>& item)
{
    m_rows.erase(item.get());
}

void ListViewBox::on_bind_row(const Glib::RefPtr<Gtk::ListItem>& item)
{
    auto* const label = dynamic_cast<Gtk::Label*>(item->get_child());
    const auto entry = std::dynamic_pointer_cast<Gtk::StringObject>(item->get_item());
    if (label && entry) label->set_text(entry->get_string());
}

// A press reaches the list before the row pressed selects itself. GTK
// reports no change when the row pressed is the one selected already; the
// click counts all the same.
void ListViewBox::on_pressed(int, double x, double y)
{
    for (Gtk::Widget* widget = m_view.pick(x, y); widget && widget != &m_view; widget = widget->get_parent()) {
        const auto* const row = dynamic_cast<const RowLabel*>(widget);
        if (!row) continue;
        if (row->position() == m_selection->get_selected()) user_chose(row->position());
        return;
    }
}

// Space and Enter choose the row that has the focus, selected or not.
bool ListViewBox::on_key_pressed(guint keyval, guint, Gdk::ModifierType state)
{
    const bool choosing = keyval == GDK_KEY_space || keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter;
    if (!choosing || (state & Gtk::Accelerator::get_default_mod_mask()) != Gdk::ModifierType{}) return false;
    GtkWidget* const focused = gtk_widget_get_focus_child(GTK_WIDGET(m_view.gobj()));
    const auto* const row =
        focused ? dynamic_cast<const RowLabel*>(Glib::wrap(gtk_widget_get_first_child(focused))) : nullptr;
    if (!row) return false;
    user_chose(row->position());
    return true;
}

void ListViewBox::on_selection_changed(guint, guint)
{
    const guint selected = m_selection->get_selected();
    if (selected != GTK_INVALID_LIST_POSITION) user_chose(selected);
}

// The entry chosen is the one loaded, wherever the walk has moved the
// selection and scrolled the list by the time the choice runs. A backtrack
// may have refilled or emptied the list meanwhile: the entry chosen, kept,
// is loaded all the same.
void ListViewBox::user_chose(guint position)
{
    const auto index = static_cast<ListIndex>(position);
    Act choice = [this, index, entry = m_entries.at(position)] {
        at_boundary([&] {
            if (static_cast<std::size_t>(index) < entry_count() && *entry_at(index) == *entry)
                select(index);
            else if (m_load_gone)
                m_load_gone(entry);
        });
    };
    if (m_acts)
        m_acts->act(std::move(choice));
    else
        choice();
}

} // namespace wendaro
