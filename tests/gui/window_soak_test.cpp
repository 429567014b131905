// A long walk of the real window and the real WebKit over one loopback site
// of ordinary pages (50 to 300 KB with their images, style sheet and a little
// script), with the resident memory of the program and all its WebKit
// processes taken at every step. WENDARO_SOAK_STEPS sets the number of steps
// (30 unless told), WENDARO_SOAK_PAUSE_MS the pause (100 ms unless told; the
// program's own is 1000); at 2,000 steps or more the memory must meet its
// bounds. scripts/soak runs it.
#include "app/window/form1_window.h"
#include "platform/system/clock_random.h"
#include "platform/webkit/process_tree.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/doubles/window_doubles.h"
#include "tests/support/main_loop.h"
#include "tests/support/ordinary_web.h"
#include "walk/status_texts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;

int from_environment(const char* name, int otherwise)
{
    const char* const value = std::getenv(name);
    return value ? std::stoi(value) : otherwise;
}

// Serves a folder on 127.0.0.1 from a process of its own (Python's), so
// that the site's memory is no part of the program's.
class FolderServer {
public:
    explicit FolderServer(const std::filesystem::path& folder)
    {
        std::filesystem::create_directories(folder);
        int output[2];
        if (pipe(output) != 0) throw std::runtime_error("test: no pipe for the site's server");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(&actions, output[0]);
        const std::string directory = folder.string();
        const char* const argv[] = {"python3", "-u",        "-m",          "http.server",     "0",
                                    "--bind",  "127.0.0.1", "--directory", directory.c_str(), nullptr};
        const int spawned = posix_spawnp(&m_pid, "python3", &actions, nullptr, const_cast<char* const*>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        if (spawned != 0) throw std::runtime_error("test: the site's server does not start");
        m_port = port_announced(output[0]);
        close(output[0]);
    }

    ~FolderServer()
    {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }

    FolderServer(const FolderServer&) = delete;
    FolderServer& operator=(const FolderServer&) = delete;

    pid_t pid() const { return m_pid; }
    std::string address(std::string_view path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
    }

private:
    // "Serving HTTP on 127.0.0.1 port 41234 (http://127.0.0.1:41234/) ..."
    static int port_announced(int output)
    {
        std::string line;
        for (char c = 0; read(output, &c, 1) == 1 && c != '\n';)
            line += c;
        const std::size_t port = line.find(" port ");
        if (port == std::string::npos) throw std::runtime_error("test: the site's server says: " + line);
        return std::stoi(line.substr(port + 6));
    }

    pid_t m_pid = 0;
    int m_port = 0;
};

// The ordinary web, served from a folder.
class OrdinarySite {
public:
    OrdinarySite()
    {
        for (const auto& [path, content] : ordinary_web([this](int page) { return address(page); }).files) {
            std::filesystem::create_directories((m_folder / path.substr(1)).parent_path());
            std::ofstream(m_folder / path.substr(1), std::ios::binary) << content;
        }
    }

    ~OrdinarySite() { std::filesystem::remove_all(m_folder); }
    OrdinarySite(const OrdinarySite&) = delete;
    OrdinarySite& operator=(const OrdinarySite&) = delete;

    std::string address(int page) const { return m_server.address(OrdinaryWeb::page_path(page)); }
    pid_t server() const { return m_server.pid(); }

private:
    const std::filesystem::path m_folder =
        std::filesystem::path(WENDARO_TEST_OUTPUT) / ("soak-site-" + std::to_string(getpid()));
    // Started before the pages are written: they hold its address.
    const FolderServer m_server{m_folder};
};

// A figure of /proc/PID/smaps_rollup, in bytes.
std::size_t rollup_bytes(pid_t pid, std::string_view field)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.starts_with(field)) return std::stoul(line.substr(field.size())) * 1024;
    return 0;
}

// The program and every process it started: their resident sizes added up
// (pages they share count once for each), and their proportional sizes.
struct Memory {
    std::size_t resident = 0;
    std::size_t proportional = 0;
    std::size_t web_processes = 0;
};

// All but the site's server.
Memory memory_now(pid_t server)
{
    std::vector<pid_t> processes = descendants(getpid());
    std::erase(processes, server);
    processes.push_back(getpid());
    Memory memory;
    for (const pid_t pid : processes) {
        memory.resident += resident_bytes(pid);
        memory.proportional += rollup_bytes(pid, "Pss:");
        if (is_web_process(pid)) memory.web_processes += resident_bytes(pid);
    }
    return memory;
}

std::string megabytes(std::size_t bytes)
{
    return std::to_string(bytes / 1'000'000) + " MB";
}

void print_sample(int step, const Memory& memory)
{
    std::cout << "window soak: step " << step << ": resident " << megabytes(memory.resident) << ", proportional "
              << megabytes(memory.proportional) << ", web processes " << megabytes(memory.web_processes)
              << ", the program itself " << megabytes(resident_bytes(getpid())) << std::endl;
}

// The walk's steps, as its status label shows them: each step begins with
// the same caption.
class StepCounter {
public:
    explicit StepCounter(Gtk::Window& window) : m_label(widget_named<Gtk::Label>(window, "Label1"))
    {
        m_label.property_label().signal_changed().connect(
            [this] { m_steps += m_label.get_label() == Glib::ustring(std::string(status::extracting)) ? 1 : 0; });
    }

    int steps() const { return m_steps; }

private:
    Gtk::Label& m_label;
    int m_steps = 0;
};

TEST(WindowSoak, TheRealWindowWalksLongWithBoundedMemory)
{
    const int steps = from_environment("WENDARO_SOAK_STEPS", 30);
    const int early = std::min(200, steps);
    const OrdinarySite site;
    // The pause only waits; a short one lets 2,000 steps take minutes, not
    // the better part of an hour.
    ShortSleeper sleeper;
    sleeper.length_ms = from_environment("WENDARO_SOAK_PAUSE_MS", 100);
    ClockRandom random;
    Form1Window window(sleeper, random);
    const StepCounter counter(window);
    window.present();
    ASSERT_TRUE(iterate_until([&] { return window.get_child()->get_width() > 0; }));
    widget_named<Gtk::Entry>(window, "Text2").set_text(site.address(0));
    click(widget_named<Gtk::Widget>(window, "Play"));

    Memory at_early;
    std::size_t peak = 0;
    int step = 0;
    int rests = 0;
    while (step < steps) {
        if (!iterate_until([&] { return counter.steps() > step; }, 20s)) {
            ++rests;
            click(widget_named<Gtk::Widget>(window, "Play"));
            continue;
        }
        step = counter.steps();
        const Memory now = memory_now(site.server());
        peak = std::max(peak, now.resident);
        if (at_early.resident == 0 && step >= early) at_early = now;
        if (step % 100 == 0 || step == steps) print_sample(step, now);
    }
    const Memory at_end = memory_now(site.server());
    std::cout << "window soak: " << steps << " steps, " << rests << " rests; resident at step " << early << " "
              << megabytes(at_early.resident) << ", at the end " << megabytes(at_end.resident) << ", growth "
              << megabytes(at_end.resident - std::min(at_end.resident, at_early.resident)) << ", peak "
              << megabytes(peak) << std::endl;
    EXPECT_EQ(rests, 0);
    if (steps >= 2000) {
        EXPECT_LE(at_end.resident, at_early.resident + 150'000'000);
        EXPECT_LE(peak, 1'000'000'000U);
    }
}

} // namespace
} // namespace wendaro::testing
