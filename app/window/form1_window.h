// Start here for the real window: Form1's controls as GTK widgets, placed
// from one table, with the handlers, the browser and the hold wired to them.
#pragma once

#include "app/form1/form1.h"
#include "app/form1/initial_texts.h"
#include "app/form1/step_gate.h"
#include "app/window/gtk_controls.h"
#include "app/window/list_view_box.h"
#include "app/window/page_bound_transfer.h"
#include "app/window/placed_area.h"
#include "platform/fetch/curl_transfer.h"
#include "platform/hold/main_loop_hold.h"
#include "platform/webkit/webkit_browser.h"

#include <gtkmm.h>

#include <memory>
#include <string_view>
#include <vector>

namespace wendaro {

class Form1Window final : public Gtk::Window {
public:
    // The walk pauses with sleeper and picks with random; spaces places the
    // addresses it may go to.
    Form1Window(Sleeper& sleeper, RandomSource& random,
                std::shared_ptr<const AddressSpaces> spaces = std::make_shared<AddressSpaces>());
    ~Form1Window() override;

protected:
    bool on_close_request() override;

private:
    struct Placement;
    std::vector<Placement> placements();
    void lay_out();
    void set_tab_orders(const std::vector<Placement>& rows);
    FocusEntry focus_entry(const Gtk::Widget& control);
    void describe_controls();
    void show_writes_with_lag();
    void wire_users_acts();
    void on_play_clicked();
    bool on_key(const Glib::RefPtr<const Gdk::Event>& event);

    // Before the controls that show through it, which go first.
    DisplayLag m_display_lag{[this] { return m_gate.step_runs(); }};
    // The controls come before the areas that hold them, so that the areas,
    // going first, let them go.
    SourceTextBox m_text1{initial::prompt};
    EntryTextBox m_text2{initial::start_address};
    HiddenTextBox m_text3{initial::address_to_load};
    // The lists' texts, each once: a page's links go into both.
    TextPool m_addresses;
    ListViewBox m_list1{m_addresses};
    ListViewBox m_list2{m_addresses};
    LabelControl m_label1{initial::status};
    Gtk::Button m_play{"Play"};
    WebKitBrowser m_browser;
    CurlTransfer m_inet1;
    GroupFrame m_frame1{"Wendaro"};
    PlacedArea m_form_area;

    MainLoopHold m_hold;
    HeldTransfer m_held_inet1{m_inet1, m_browser, m_hold};
    PageBoundTransfer m_bound_inet1{m_inet1, m_held_inet1, m_browser};
    HeldSleeper m_held_sleeper;
    Form1 m_form;
    StepGate m_gate;
};

} // namespace wendaro
