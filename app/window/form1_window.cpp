#include "app/window/form1_window.h"

#include "app/window/boundary.h"
#include "platform/regex/pcre2_matcher.h"
#include "platform/system/system_resolver.h"

#include <gtkmm/eventcontrollerlegacy.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

namespace wendaro {
namespace {

constexpr int twips_per_pixel = 15;
constexpr int client_width = 12930;
constexpr int client_height = 8430;

constexpr int pixels(int twips)
{
    return twips / twips_per_pixel;
}

// "Script" is no Linux face: a cursive one that the setup installs stands
// in for it, then whatever cursive face there is.
std::string font_rule(std::string_view name, double points)
{
    return "#" + std::string(name) +
           " { font-family: \"Script\", \"TeX Gyre Chorus\", cursive; font-size: " + std::to_string(points) +
           "pt; font-weight: 400; font-style: normal; }\n";
}

bool is_key(Gdk::Event::Type type)
{
    return type == Gdk::Event::Type::KEY_PRESS || type == Gdk::Event::Type::KEY_RELEASE;
}

// The value of an accessible property, as update_property takes it.
template <typename T> Glib::Value<T> accessible_value(const T& content)
{
    Glib::Value<T> value;
    value.init(Glib::Value<T>::value_type());
    value.set(content);
    return value;
}

} // namespace

// One control of the window: where it lies in its container, in twips, its
// font's size in points (0: the toolkit's font), its tab index and whether it
// is shown at start.
struct Form1Window::Placement {
    std::string_view name;
    Gtk::Widget& widget;
    PlacedArea& container;
    int left, top, width, height;
    double font_points;
    int tab_index;
    bool shown;
};

// In stacking order, from the top down. Inet1 has no visual presence, and
// Text3 (in Frame1 at 240, 6120, 3735 by 615, tab index 8) is never shown:
// it needs no widget.
std::vector<Form1Window::Placement> Form1Window::placements()
{
    return {
        {"Play", m_play, m_form_area, 4680, 3000, 855, 375, 15.75, 3, true},
        {"Text2", m_text2.widget(), m_form_area, 840, 3000, 3735, 375, 18, 2, true},
        {"WebBrowser1", m_browser.widget(), m_form_area, 5040, 4200, 7815, 6015, 0, 1, false},
        {"Text1", m_text1.widget(), m_form_area, 840, 840, 11295, 1290, 20.25, 0, true},
        {"Frame1", m_frame1, m_form_area, 600, 480, 10455, 6735, 0, 4, true},
        {"List2", m_list2.widget(), m_frame1, 360, 4320, 3015, 1590, 11.25, 6, false},
        {"List1", m_list1.widget(), m_frame1, 5160, 1920, 3735, 1590, 11.25, 5, false},
        {"Label1", m_label1.widget(), m_frame1, 240, 3240, 4215, 735, 18, 7, false},
    };
}

Form1Window::Form1Window(Sleeper& sleeper, RandomSource& random, std::shared_ptr<const AddressSpaces> spaces)
    : m_browser(spaces, std::make_shared<SystemResolver>()), m_inet1({}, spaces), m_held_sleeper(sleeper, m_hold),
      m_form({m_text1, m_text2, m_text3, m_list1, m_list2, m_label1},
             {m_browser, m_bound_inet1, pcre2_matcher_factory(), random, m_held_sleeper}),
      m_gate(
          [this](std::string_view URL) {
              // The step before shows all it wrote before this one writes.
              m_display_lag.show_waiting();
              at_boundary([&] { m_form.WebBrowser1_DocumentComplete(URL); });
          },
          [this] { return m_browser.current_page(); })
{
    set_title("Form1");
    // Closed, the window hides, which ends the program's loop; GTK would
    // otherwise destroy it under its owner, which hides nothing.
    set_hide_on_close(true);
    lay_out();
    describe_controls();
    show_writes_with_lag();
    m_text2.widget().set_tooltip_text("Play!");
    m_browser.on_document_complete([this](const Completion& completion) { m_gate.complete(completion); });
    wire_users_acts();
    auto keys = Gtk::EventControllerLegacy::create();
    keys->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
    keys->signal_event().connect(sigc::mem_fun(*this, &Form1Window::on_key), false);
    m_form_area.add_controller(keys);
    at_boundary([this] { m_form.Form_Load(); });
}

Form1Window::~Form1Window()
{
    unset_child();
}

// Each control into its container from the bottom of the stack up, so that
// the ones listed first lie on top.
void Form1Window::lay_out()
{
    const std::vector<Placement> rows = placements();
    std::string style;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        row->widget.set_name(std::string(row->name));
        row->widget.set_visible(row->shown);
        row->container.put(
            row->widget, Gdk::Rectangle(pixels(row->left), pixels(row->top), pixels(row->width), pixels(row->height)));
        if (row->font_points > 0) style += font_rule(row->name, row->font_points);
    }
    set_tab_orders(rows);
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(style);
    Gtk::StyleContext::add_provider_for_display(get_display(), provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    m_form_area.set_size_request(pixels(client_width), pixels(client_height));
    set_child(m_form_area);
}

// Each container's controls by tab index; Tab passes those that are hidden
// or take no focus.
void Form1Window::set_tab_orders(const std::vector<Placement>& rows)
{
    std::vector<const Placement*> by_tab_index;
    for (const Placement& row : rows)
        by_tab_index.push_back(&row);
    std::sort(by_tab_index.begin(), by_tab_index.end(),
              [](const Placement* a, const Placement* b) { return a->tab_index < b->tab_index; });
    for (PlacedArea* const area : {&m_form_area, static_cast<PlacedArea*>(&m_frame1)}) {
        std::vector<TabStop> order;
        for (const Placement* row : by_tab_index)
            if (&row->container == area) order.push_back({&row->widget, focus_entry(row->widget)});
        area->set_tab_order(std::move(order));
    }
}

// The page and the candidate list are each one stop, entered their own way;
// the other controls GTK's way.
FocusEntry Form1Window::focus_entry(const Gtk::Widget& control)
{
    if (&control == &m_browser.widget()) return [this](Gtk::DirectionType) { return m_browser.focus().enter(); };
    if (&control == &m_list1.widget())
        return [this](Gtk::DirectionType direction) { return m_list1.focus_row(direction); };
    return {};
}

// What a screen reader says of each control: what it is for, and what kind
// of control it is where the widget's own kind does not tell.
void Form1Window::describe_controls()
{
    const std::pair<Gtk::Accessible&, const char*> names[] = {
        {m_text1.accessible(), "Page source"},
        {m_browser.widget(), "Web page"},
        {m_text2.accessible(), "Start address"},
        {m_play, "Play"},
        {m_frame1, "Wendaro"},
        {m_list1.accessible(), "Candidate links"},
        {m_list2.accessible(), "History"},
        {m_label1.accessible(), "Status"},
    };
    for (const auto& [control, name] : names)
        control.update_property(Gtk::Accessible::Property::LABEL, accessible_value(Glib::ustring(name)));
    m_text1.accessible().property_accessible_role() = Gtk::Accessible::Role::TEXT_BOX;
    m_text1.accessible().update_property(Gtk::Accessible::Property::MULTI_LINE, accessible_value(true));
    m_label1.accessible().property_accessible_role() = Gtk::Accessible::Role::STATUS;
    m_frame1.property_accessible_role() = Gtk::Accessible::Role::GROUP;
}

void Form1Window::show_writes_with_lag()
{
    m_text2.show_with(m_display_lag);
    m_list1.show_with(m_display_lag);
    m_list2.show_with(m_display_lag);
    m_label1.show_with(m_display_lag);
}

// The user's acts that run a handler or move the browser wait while a step
// runs; everything else the toolkit does for the user happens at once.
void Form1Window::wire_users_acts()
{
    m_play.signal_clicked().connect(sigc::mem_fun(*this, &Form1Window::on_play_clicked));
    m_list1.act_through(m_gate);
    m_list1.load_gone_choices_with(
        [this](const SharedText& entry) { at_boundary([&] { m_form.List1_Click(entry); }); });
    m_browser.act_through(m_gate);
    // A press on Play takes the focus before the click runs Play_Click; the
    // address typed stays until then.
    m_text2.keep_users_text_while([this] { return holds_focus(m_text2.widget()) || holds_focus(m_play); });
}

void Form1Window::on_play_clicked()
{
    m_gate.act([this] {
        at_boundary([this] { m_form.Play_Click(); });
        m_text2.release_users_text();
    });
}

bool Form1Window::on_key(const Glib::RefPtr<const Gdk::Event>& event)
{
    return is_key(event->get_event_type()) && m_browser.focus().key_already_used(event);
}

// A step's fetch or pause, held on its thread, cannot be called back: the
// walk in progress ends with the window, here and now, as a page still
// loading does. The window can be closed in a step only while it is held.
bool Form1Window::on_close_request()
{
    if (m_gate.step_runs()) std::_Exit(EXIT_SUCCESS);
    return Gtk::Window::on_close_request();
}

} // namespace wendaro
