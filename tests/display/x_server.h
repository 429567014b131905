// Through the X server: pointer and key events as a user makes them, and a
// picture of what the server shows.
#pragma once

#include <gtkmm.h>

#include <filesystem>
#include <string_view>

namespace wendaro::testing {

// Moves the pointer to the middle of widget: the keys go to the window
// under it where no window manager gives the focus.
void point_at(Gtk::Widget& widget);
void click(Gtk::Widget& widget);
// Three clicks in a row: in a text, the whole line selected.
void triple_click(Gtk::Widget& widget);
void right_click(Gtk::Widget& widget);
void middle_click(Gtk::Widget& widget);
// With modifier, a key such as Shift_L, held down around the press.
void press_key(Gtk::Widget& widget, unsigned keysym, unsigned modifier = 0);
// Typed key by key, with Shift where the keyboard needs it; the text is of
// printable ASCII.
void type_text(Gtk::Widget& widget, std::string_view text);
// Turns the wheel over the middle of widget: forward (down) for steps > 0.
void scroll(Gtk::Widget& widget, int steps);

// What the X server shows of the widget: the browser's page included.
void save_png(Gtk::Widget& widget, const std::filesystem::path& path);

} // namespace wendaro::testing
