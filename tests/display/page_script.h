// Scripts run in the page that a browser's view shows, for the tests to ask
// the page what the user would see of it.
#pragma once

#include <gtkmm.h>

#include <string>
#include <string_view>

namespace wendaro::testing {

// What script gives as text, run in the page's own world or in the one
// named; "" when it fails or gives nothing. Waits for the answer.
std::string script_result(Gtk::Widget& view, std::string_view script, const char* world = nullptr);

} // namespace wendaro::testing
