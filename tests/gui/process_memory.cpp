/*
 * Adds up memory over this process and its descendants, leaving out the one server process given.
 * Each call lists the processes and reads their sizes afresh, so a result is a sum of readings
 * taken one after another.
 */
#include "tests/gui/process_memory.h"

#include "platform/webkit/process_tree.h"

#include <unistd.h>

#include <fstream>
#include <string_view>
#include <vector>

namespace wendaro::testing {
namespace {

// A figure of /proc/PID/smaps_rollup, in bytes.
std::size_t rollup_bytes(pid_t pid, std::string_view field)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    // The kernel gives kB, hence the factor: "Pss:  2048 kB" yields 2,097,152. The colon in the
    // field keeps "Pss:" from matching "Pss_Anon:".
    for (std::string line; std::getline(rollup, line);)
        if (line.starts_with(field)) return std::stoul(line.substr(field.size())) * 1024;
    // A process that ended since it was listed counts as nothing.
    return 0;
}

std::vector<pid_t> processes_but(pid_t server)
{
    std::vector<pid_t> processes = descendants(getpid());
    std::erase(processes, server);
    processes.push_back(getpid());
    return processes;
}

} // namespace

Memory memory_now(pid_t server)
{
    Memory memory;
    for (const pid_t pid : processes_but(server)) {
        memory.resident += resident_bytes(pid);
        memory.proportional += rollup_bytes(pid, "Pss:");
        if (is_web_process(pid)) memory.web_processes += resident_bytes(pid);
    }
    memory.program = resident_bytes(getpid());
    return memory;
}

std::size_t resident_now(pid_t server)
{
    std::size_t resident = 0;
    for (const pid_t pid : processes_but(server))
        resident += resident_bytes(pid);
    return resident;
}

std::string megabytes(std::size_t bytes)
{
    // The division drops the remainder: 1,999,999 bytes read "1 MB".
    return std::to_string(bytes / 1'000'000) + " MB";
}

} // namespace wendaro::testing
