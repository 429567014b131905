#include "tests/gui/fresh_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace wendaro::testing {

std::vector<std::string> files_written_under_home(std::string_view marker)
{
    const std::filesystem::path home = std::getenv("HOME");
    std::vector<std::string> written;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
        if (entry.is_directory()) continue;
        std::ifstream file(entry.path(), std::ios::binary);
        const std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const bool cache = entry.path().string().starts_with((home / ".cache/").string());
        if (!cache || content.find(marker) != std::string::npos) written.push_back(entry.path().string());
    }
    return written;
}

} // namespace wendaro::testing
