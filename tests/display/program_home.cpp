#include "tests/display/program_home.h"

#include "platform/webkit/process_tree.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

// A process ended but not yet reaped by its parent runs no more.
bool runs(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return false;
    const std::size_t name_end = line.rfind(')');
    return name_end != std::string::npos && name_end + 2 < line.size() && line[name_end + 2] != 'Z';
}

// What a process that runs no more left behind may still be on its way out.
void remove_without_throwing(const std::filesystem::path& folder)
{
    std::error_code error;
    for (int attempt = 0; attempt < 50; ++attempt) {
        std::filesystem::remove_all(folder, error);
        if (!error) return;
        std::this_thread::sleep_for(20ms);
    }
    std::cerr << "test: " << folder << " stays: " << error.message() << "\n";
}

} // namespace

void end_started_processes()
{
    const std::vector<pid_t> started = descendants(getpid());
    for (const pid_t pid : started)
        kill(pid, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    for (const pid_t pid : started)
        while (runs(pid) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
}

ProgramHome::ProgramHome(const std::filesystem::path& home) : m_home(home), m_runtime(home.string() + "-runtime")
{
    std::filesystem::remove_all(m_home);
    std::filesystem::create_directories(m_home);
    setenv("HOME", m_home.c_str(), 1);
    // Where a desktop keeps its sockets and the sandbox its bookkeeping.
    std::filesystem::create_directories(m_runtime);
    std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        unsetenv(variable);
}

ProgramHome::~ProgramHome()
{
    end_started_processes();
    remove_without_throwing(m_home);
    remove_without_throwing(m_runtime);
}

} // namespace wendaro::testing
