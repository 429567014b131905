// What a view's page holds, read by script in the program's own world:
// what the page's scripts can neither see nor change.
#pragma once

#include <gtkmm.h>

#include <string>
#include <string_view>

namespace wendaro::testing {

// What script gives, run in the page that view shows; "" when it gives
// nothing within two seconds.
std::string evaluated(Gtk::Widget& view, std::string_view script);

// The text the page shows.
std::string text_shown(Gtk::Widget& view);

} // namespace wendaro::testing
