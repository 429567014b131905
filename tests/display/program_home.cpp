#include "tests/display/program_home.h"

#include "platform/webkit/process_tree.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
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

// Where a desktop keeps its sockets and the sandbox its bookkeeping: in
// /tmp, whatever the home, since a socket's path holds at most 107 bytes and
// the browser's bus proxies lie three folders down. A death test's child
// runs the program again and shares the folder its parent made.
constexpr const char* shared_runtime = "WENDARO_TEST_RUNTIME";
const std::filesystem::path runtime_folders = "/tmp";
constexpr std::string_view runtime_prefix = "wendaro-runtime-";

// A run that ended abruptly (the runaway guard) leaves its folder behind;
// the next run removes those whose process is gone.
void remove_runtime_folders_left()
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(runtime_folders, ignored)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(runtime_prefix)) continue;
        const std::string pid = name.substr(runtime_prefix.size());
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) remove_without_throwing(entry.path());
    }
}

std::optional<std::filesystem::path> make_runtime_folder()
{
    if (std::getenv(shared_runtime)) return std::nullopt;
    remove_runtime_folders_left();
    const std::filesystem::path folder = runtime_folders / (std::string(runtime_prefix) + std::to_string(getpid()));
    remove_without_throwing(folder);
    if (mkdir(folder.c_str(), 0700) != 0) throw std::runtime_error("test: no runtime folder " + folder.string());
    setenv(shared_runtime, folder.c_str(), 1);
    return folder;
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

ProgramHome::ProgramHome(const std::filesystem::path& home) : m_home(home)
{
    remove_without_throwing(m_home);
    std::filesystem::create_directories(m_home);
    setenv("HOME", m_home.c_str(), 1);
    m_runtime = make_runtime_folder();
    setenv("XDG_RUNTIME_DIR", std::getenv(shared_runtime), 1);
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        unsetenv(variable);
}

ProgramHome::~ProgramHome()
{
    end_started_processes();
    if (m_runtime) remove_without_throwing(*m_runtime);
    remove_without_throwing(m_home);
}

} // namespace wendaro::testing
