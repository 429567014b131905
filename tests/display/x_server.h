// Through the X server: pointer and key events as a user makes them, and a
// picture of what the server shows.
#pragma once

#include <gtkmm.h>

#include <filesystem>

namespace wendaro::testing {

void click(Gtk::Widget& widget);
void right_click(Gtk::Widget& widget);
// With modifier, a key such as Shift_L, held down around the press.
void press_key(Gtk::Widget& widget, unsigned keysym, unsigned modifier = 0);

// What the X server shows of the widget: the browser's page included.
void save_png(Gtk::Widget& widget, const std::filesystem::path& path);

} // namespace wendaro::testing
