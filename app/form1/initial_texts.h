// The texts Form1's controls open with, for the window and for the tests
// that stand in for it.
#pragma once

#include <string_view>

namespace wendaro::initial {

inline constexpr std::string_view prompt = "Please choose URL and click on Play!\r\n";
inline constexpr std::string_view start_address = "http://info.cern.ch";
inline constexpr std::string_view address_to_load = "Text3";
inline constexpr std::string_view status = "Label1";

} // namespace wendaro::initial
