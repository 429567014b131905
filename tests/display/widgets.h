// The widgets of a real window: found by name or type, read, handed keys
// and text as GTK would, and waited on until painted.
#pragma once

#include <gtkmm.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro::testing {

Gtk::Widget* find_widget(Gtk::Widget& root, std::string_view name);
template <typename Widget> Widget& widget_named(Gtk::Widget& root, std::string_view name)
{
    auto* const found = dynamic_cast<Widget*>(find_widget(root, name));
    if (!found) throw std::runtime_error("test: no widget " + std::string(name));
    return *found;
}

Gtk::Widget* first_descendant_of_type(Gtk::Widget& root, GType type);
// The first controller of type on the widget.
GtkEventController* controller_of(Gtk::Widget& widget, GType type);

// The entries a list view shows, read from its model.
std::vector<std::string> list_entries(Gtk::Widget& list);
// The rectangle of widget in the coordinates of container.
Gdk::Rectangle bounds_in(Gtk::Widget& widget, Gtk::Widget& container);

// A key press as the widget's key controller reports it, without the X
// server; true when the widget took it.
bool emit_key_pressed(Gtk::Widget& widget, guint keyval, GdkModifierType state = GdkModifierType(0));
// Text that an input method hands over, as when composed or typed in any script.
void commit_text(Gtk::Widget& widget, const char* text);

// What the display's clipboard holds as text, once it has arrived.
std::string clipboard_text(Gtk::Widget& widget);

// Waits until the widget's window has painted a frame after this call and
// nothing else is pending.
void wait_for_frame(Gtk::Widget& widget);

} // namespace wendaro::testing
