// The window's tests run with HOME and the XDG folders in a fresh folder of
// their own (see gui_test_main.cpp), so that they can see what the program
// writes there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wendaro::testing {

// The files under the home folder that the program may have written: all
// but the platform's own caches (GStreamer's registry, dconf's), and those
// too when they hold marker.
std::vector<std::string> files_written_under_home(std::string_view marker);

} // namespace wendaro::testing
