// The program as the desktop sees it: it registers on no bus and is no
// single instance, so each start is a program of its own with its window.
#pragma once

namespace wendaro {

// The desktop file's name, the icon's, the window class's (X11) and the
// app id's (Wayland): how the desktop matches the window to its entry.
inline constexpr const char* application_id = "org.wendaro.Wendaro";

// GTK for this program, under its name and icon. Throws when there is no
// display to open.
void start_toolkit();

// Opens Form1 and runs until it is closed: the whole program.
int run_program();

} // namespace wendaro
