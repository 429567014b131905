// The processes that this one started, and theirs in turn, as /proc shows
// them: WebKit starts its web processes itself, inside a sandbox, and tells
// nobody which they are.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace wendaro {

// Every process that pid started, then those that they started, and so on.
std::vector<pid_t> descendants(pid_t pid);
// The executable's name as the kernel keeps it: at most 15 characters.
std::string process_name(pid_t pid);
// Whether pid is one of WebKit's web processes, by the name it runs under.
bool is_web_process(pid_t pid);
// What the process holds in memory; 0 when it is gone.
std::size_t resident_bytes(pid_t pid);
// What it holds of its own, without the files it maps and the memory it
// shares: 0 when it is gone.
std::size_t own_resident_bytes(pid_t pid);

} // namespace wendaro
