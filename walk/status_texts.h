// The texts the program shows, exactly as its users see them.
#pragma once

#include <string_view>

namespace wendaro::status {

inline constexpr std::string_view extracting = "Extracting Possible Destinations!";
inline constexpr std::string_view backtracking = "Nothing there... Backtracking!";
inline constexpr std::string_view no_luck = "No Luck here!";
inline constexpr std::string_view redirecting = "Redirection in progress...";
inline constexpr std::string_view loading_clicked = "Loading Clicked Page! Please Wait...";
inline constexpr std::string_view loading_yours = "Loading Your Page! Please Wait...";
inline constexpr std::string_view end_of_journey = "End Of Journey has been reached";

} // namespace wendaro::status
