// The memory of the program and of every process it started (WebKit's
// network and web processes, the sandbox's), but one: the loopback web's
// server, whose memory is no part of the program's.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace wendaro::testing {

struct Memory {
    // Their resident sizes added up: pages they share count once for each.
    std::size_t resident = 0;
    // Their proportional sizes: a shared page counts a part for each.
    std::size_t proportional = 0;
    std::size_t web_processes = 0;
    std::size_t program = 0;
};

Memory memory_now(pid_t server);
// The resident sum alone, cheap enough to take every second.
std::size_t resident_now(pid_t server);
// In decimal megabytes, as "624 MB".
std::string megabytes(std::size_t bytes);

} // namespace wendaro::testing
