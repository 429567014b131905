#include "platform/webkit/process_tree.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <string_view>

namespace wendaro {
namespace {

// The children that pid's main thread started: a child belongs to the
// thread that started it, and WebKit starts its processes from the main
// thread, as the sandbox (bwrap, one thread) does its own. Reading every
// thread's list, ten times a second, would cost the idle program several
// times what the rest of it does.
std::vector<pid_t> children(pid_t pid)
{
    const std::string id = std::to_string(pid);
    std::ifstream list("/proc/" + id + "/task/" + id + "/children");
    std::vector<pid_t> found;
    for (pid_t child = 0; list >> child;)
        found.push_back(child);
    return found;
}

} // namespace

std::vector<pid_t> descendants(pid_t pid)
{
    std::vector<pid_t> found = children(pid);
    for (std::size_t next = 0; next < found.size(); ++next)
        for (const pid_t child : children(found[next]))
            found.push_back(child);
    return found;
}

std::string process_name(pid_t pid)
{
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

bool is_web_process(pid_t pid)
{
    return process_name(pid).starts_with(std::string_view("WebKitWebProces"));
}

namespace {

// What the process holds in memory, and of that what it shares (the files
// it maps included), in bytes.
struct Residence {
    std::size_t resident = 0;
    std::size_t shared = 0;
};

Residence residence(pid_t pid)
{
    std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
    std::size_t size = 0;
    Residence pages;
    if (!(statm >> size >> pages.resident >> pages.shared)) return {};
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return {pages.resident * page, pages.shared * page};
}

} // namespace

std::size_t resident_bytes(pid_t pid)
{
    return residence(pid).resident;
}

std::size_t own_resident_bytes(pid_t pid)
{
    const Residence pages = residence(pid);
    return pages.resident - pages.shared;
}

} // namespace wendaro
