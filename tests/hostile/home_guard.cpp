// The main of the hostile tests: HOME and the XDG folders point at a fresh
// folder for the run, and the run fails when anything in it has changed at
// the end. The walk writes no file, whatever the pages and servers do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Entry {
    fs::file_type type;
    std::uintmax_t size;
    fs::file_time_type written;
    bool operator==(const Entry&) const = default;
};

using Listing = std::map<std::string, Entry>;

Listing listing(const fs::path& root)
{
    Listing entries;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const bool regular = entry.is_regular_file();
        entries[fs::relative(entry.path(), root).string()] = {entry.symlink_status().type(),
                                                              regular ? entry.file_size() : 0, entry.last_write_time()};
    }
    return entries;
}

class HomeGuard final : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string root = (fs::temp_directory_path() / "wendaro-home-XXXXXX").string();
        if (mkdtemp(root.data()) == nullptr) throw std::runtime_error("test: mkdtemp fails");
        m_root = root;
        point("HOME", "home");
        for (const char* name :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"})
            point(name, name);
        m_before = listing(m_root);
    }

    void TearDown() override
    {
        const Listing after = listing(m_root);
        for (const auto& [path, entry] : after)
            if (!m_before.contains(path) || !(m_before.at(path) == entry))
                ADD_FAILURE() << "written under HOME or XDG: " << path;
        for (const auto& [path, entry] : m_before)
            if (!after.contains(path)) ADD_FAILURE() << "removed under HOME or XDG: " << path;
        fs::remove_all(m_root);
    }

private:
    // A folder of its own for the variable, with a file in it that must stay.
    void point(const char* variable, const std::string& name)
    {
        const fs::path folder = m_root / name;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(folder / "keep") << "left alone\n";
        setenv(variable, folder.c_str(), 1);
    }

    fs::path m_root;
    Listing m_before;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new HomeGuard);
    return RUN_ALL_TESTS();
}
