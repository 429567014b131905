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
#include "walk/status_texts.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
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

void append_big_endian(std::string& bytes, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xff);
}

void append_chunk(std::string& png, std::string_view type, const std::string& data)
{
    append_big_endian(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type) + data;
    png += typed;
    append_big_endian(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                            static_cast<uInt>(typed.size()))));
}

// A picture of noise, which compresses hardly at all: its size on the wire
// is about its size in pixels.
std::string noise_png(std::uint32_t width, std::uint32_t height, std::mt19937& engine)
{
    std::string rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        rows += '\0';
        for (std::uint32_t x = 0; x < width * 3; ++x)
            rows += static_cast<char>(engine() & 0xff);
    }
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packed_size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(packed_size);
    std::string header;
    append_big_endian(header, width);
    append_big_endian(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    append_chunk(png, "IHDR", header);
    append_chunk(png, "IDAT", packed);
    append_chunk(png, "IEND", "");
    return png;
}

const char* const style_sheet = "body { font: 15px/1.5 serif; margin: 2em; color: #222; background: #fdfdf8; }\n"
                                "nav a { margin-right: 1em; } img { max-width: 40%; float: right; margin: 1em; }\n"
                                "p:nth-child(3n) { color: #444; } .note { border-left: 3px solid #aa8; }\n";

// A little script: it builds a box of the page's own and counts its links.
const char* const site_script =
    "addEventListener('DOMContentLoaded', () => {\n"
    "  const box = document.createElement('div'); box.className = 'note';\n"
    "  box.textContent = document.links.length + ' links, ' + document.images.length + ' pictures';\n"
    "  document.body.prepend(box);\n"
    "  document.querySelectorAll('p').forEach((p, i) => { if (i % 7 == 0) p.classList.add('note'); });\n"
    "});\n";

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

// Three hundred pages that all link to others of them, each with its own
// text, between 1 and 3 of 100 pictures, the site's style sheet and script.
class OrdinarySite {
public:
    static constexpr int pages = 300;
    static constexpr int pictures = 100;

    OrdinarySite()
    {
        std::mt19937 engine(20261218);
        write("style.css", style_sheet);
        write("site.js", site_script);
        for (int picture = 0; picture < pictures; ++picture)
            write("img/" + std::to_string(picture) + ".png", random_picture(engine));
        for (int page = 0; page < pages; ++page)
            write(page_path(page).substr(1), page_html(page, engine));
    }

    ~OrdinarySite() { std::filesystem::remove_all(m_folder); }
    OrdinarySite(const OrdinarySite&) = delete;
    OrdinarySite& operator=(const OrdinarySite&) = delete;

    std::string address(int page) const { return m_server.address(page_path(page)); }
    pid_t server() const { return m_server.pid(); }

private:
    static std::string page_path(int page) { return "/p/" + std::to_string(page) + ".html"; }

    void write(const std::string& path, const std::string& content) const
    {
        std::filesystem::create_directories((m_folder / path).parent_path());
        std::ofstream(m_folder / path, std::ios::binary) << content;
    }

    static std::string random_picture(std::mt19937& engine)
    {
        std::uniform_int_distribution<std::uint32_t> side(60, 140);
        return noise_png(side(engine), side(engine), engine);
    }

    std::string page_html(int page, std::mt19937& engine) const
    {
        std::string html = "<!DOCTYPE html><html><head><title>Page " + std::to_string(page) +
                           "</title><link rel=\"stylesheet\" href=\"/style.css\"><script src=\"/site.js\"></script>"
                           "</head><body><nav>";
        std::uniform_int_distribution<int> other(0, pages - 1);
        for (int link = std::uniform_int_distribution<int>(5, 10)(engine); link > 0; --link)
            html += "<a href=\"" + address(other(engine)) + "\">page</a>";
        html += "</nav>";
        std::uniform_int_distribution<int> picture(0, pictures - 1);
        for (int shown = std::uniform_int_distribution<int>(1, 3)(engine); shown > 0; --shown)
            html += "<img src=\"/img/" + std::to_string(picture(engine)) + ".png\" alt=\"\">";
        html += filler_text(std::uniform_int_distribution<std::size_t>(30'000, 150'000)(engine), engine);
        return html + "<script>document.title += ' (' + document.links.length + ')';</script></body></html>";
    }

    static std::string filler_text(std::size_t size, std::mt19937& engine)
    {
        static const char* const words[] = {"walk", "random", "web",  "page", "link",  "step",
                                            "path", "window", "away", "back", "along", "through"};
        std::uniform_int_distribution<std::size_t> word(0, std::size(words) - 1);
        std::string text = "<p>";
        while (text.size() < size)
            text += std::string(words[word(engine)]) + (engine() % 12 == 0 ? ".</p><p>" : " ");
        return text + "</p>";
    }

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
