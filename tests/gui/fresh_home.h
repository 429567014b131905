// The window's tests run with HOME and the XDG folders in a fresh folder of
// their own (see gui_test_main.cpp), and may run in a working folder of
// their own, so that they can see what the program writes there.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro::testing {

// The files under the home folder that the program may have written: all
// but the platform's own caches (GStreamer's registry, dconf's), and those
// too when they hold marker.
std::vector<std::string> files_written_under_home(std::string_view marker);

// Runs the test in an empty working folder of its own, for as long as it
// lives, so that it can tell what the program wrote there.
class FreshWorkingFolder {
public:
    FreshWorkingFolder();
    ~FreshWorkingFolder();
    FreshWorkingFolder(const FreshWorkingFolder&) = delete;
    FreshWorkingFolder& operator=(const FreshWorkingFolder&) = delete;
    std::vector<std::string> files() const;

private:
    std::filesystem::path m_before;
    std::filesystem::path m_folder;
};

} // namespace wendaro::testing
