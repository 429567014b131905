// Runs the window's tests in GTK started as the program starts it, with the home
// and XDG folders in a fresh folder of their own, so that the tests can see
// that the program writes nothing there.
#include "app/window/wendaro_application.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr const char* shared_runtime = "WENDARO_TEST_RUNTIME";
const std::filesystem::path runtime_folders = "/tmp";
constexpr std::string_view runtime_prefix = "wendaro-runtime-";

// A test that ends the program abruptly (the runaway guard) leaves its
// folder behind; the next start removes those whose process is gone.
void remove_runtime_folders_left()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_folders, ignored)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(runtime_prefix)) continue;
        const std::string pid = name.substr(runtime_prefix.size());
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH)
            std::filesystem::remove_all(entry.path(), ignored);
    }
}

// Where a desktop keeps its sockets and the sandbox its bookkeeping: in
// /tmp, not beside the home, since a socket's path holds at most 107 bytes
// and the browser's bus proxies lie three folders down, wherever the build
// folder is. The death tests' children run this program again and share
// the folder their parent made, which removes it (as well as it can, with
// the browser's processes perhaps still ending).
std::optional<std::filesystem::path> make_runtime_folder()
{
    if (std::getenv(shared_runtime)) return std::nullopt;
    remove_runtime_folders_left();
    const std::filesystem::path folder = runtime_folders / (std::string(runtime_prefix) + std::to_string(getpid()));
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (mkdir(folder.c_str(), 0700) != 0) throw std::runtime_error("test: no runtime folder " + folder.string());
    setenv(shared_runtime, folder.c_str(), 1);
    return folder;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path home =
        std::filesystem::path(WENDARO_TEST_OUTPUT) / ("home-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    const std::optional<std::filesystem::path> runtime = make_runtime_folder();
    setenv("XDG_RUNTIME_DIR", std::getenv(shared_runtime), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        unsetenv(variable);
    testing::InitGoogleTest(&argc, argv);
    wendaro::start_toolkit();
    const int result = RUN_ALL_TESTS();
    std::error_code ignored;
    if (runtime) std::filesystem::remove_all(*runtime, ignored);
    std::filesystem::remove_all(home);
    return result;
}
