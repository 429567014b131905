/*
 * Shows what a test run left on disk, either by scanning each file under HOME or by giving the
 * test a working folder that is entered on construction and deleted on destruction. HOME must be
 * set before the scan, as gui_test_main.cpp does.
 */
#include "tests/gui/fresh_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace wendaro::testing {

std::vector<std::string> files_written_under_home(std::string_view marker)
{
    const std::filesystem::path home = std::getenv("HOME");
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (entry.is_directory()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // Ending in a slash, the prefix takes in what lies inside .cache but not a sibling such as
        // .cache-old.
        const bool cache = entry.path().string().starts_with((home / ".cache/").string());
        if (!cache || content.find(marker) != std::string::npos) written.push_back(entry.path().string());
    }
    return written;
}

FreshWorkingFolder::FreshWorkingFolder()
    : m_before(std::filesystem::current_path()),
      m_folder(std::filesystem::path(WENDARO_TEST_OUTPUT) / ("cwd-" + std::to_string(getpid())))
{
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    std::filesystem::current_path(m_folder);
}

FreshWorkingFolder::~FreshWorkingFolder()
{
    // Leaves the folder before deleting it, or the process would stand in a directory that is
    // gone.
    std::filesystem::current_path(m_before);
    std::filesystem::remove_all(m_folder);
}

std::vector<std::string> FreshWorkingFolder::files() const
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder))
        found.push_back(entry.path().string());
    return found;
}

} // namespace wendaro::testing
