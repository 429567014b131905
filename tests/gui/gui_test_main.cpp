// Runs the window's tests in GTK started as the program starts it, with the home
// and XDG folders in a fresh folder of their own, so that the tests can see
// that the program writes nothing there.
#include "app/window/wendaro_application.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    const std::filesystem::path home =
        std::filesystem::path(WENDARO_TEST_OUTPUT) / ("home-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    // Where a desktop keeps its sockets and the sandbox its bookkeeping.
    const std::filesystem::path runtime = home.string() + "-runtime";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        unsetenv(variable);
    testing::InitGoogleTest(&argc, argv);
    wendaro::start_toolkit();
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(home);
    std::filesystem::remove_all(runtime);
    return result;
}
