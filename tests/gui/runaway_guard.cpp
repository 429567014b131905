/*
 * A thread started by the constructor measures memory and time about every 20 ms until the
 * destructor stops it. Passing either limit kills the processes started and then ends this one
 * from that same thread, so it works even while the main thread is stuck.
 */
#include "tests/gui/runaway_guard.h"

#include "platform/webkit/process_tree.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

std::size_t memory_of(const std::vector<pid_t>& started, RunawayGuard::Watched watched)
{
    if (watched == RunawayGuard::Watched::program_alone) return own_resident_bytes(getpid());
    std::size_t total = resident_bytes(getpid());
    for (const pid_t pid : started)
        total += resident_bytes(pid);
    return total;
}

[[noreturn]] void end_everything(const std::vector<pid_t>& started, const std::string& why)
{
    // The others go first, as nothing here could kill them once this process has ended.
    for (const pid_t pid : started)
        kill(pid, SIGKILL);
    std::cerr << "test: " << why << "; ended\n";
    // Runs no destructors or exit handlers, which could block on what the stuck main thread holds.
    std::_Exit(EXIT_FAILURE);
}

} // namespace

// The thread reads m_done at once, which is why m_done is declared, and so initialised, before
// m_thread.
RunawayGuard::RunawayGuard(std::size_t memory_limit, std::chrono::seconds time_limit, Watched watched)
    : m_thread([this, memory_limit, time_limit, watched] { watch(memory_limit, time_limit, watched); })
{
}

RunawayGuard::~RunawayGuard()
{
    // Must come before the join, which would otherwise wait for a loop that does not end.
    m_done = true;
    m_thread.join();
}

void RunawayGuard::watch(std::size_t memory_limit, std::chrono::seconds time_limit, Watched watched)
{
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    while (!m_done) {
        // Listed anew each round, so that processes started later are measured and killed too.
        const std::vector<pid_t> started = descendants(getpid());
        const std::size_t held = memory_of(started, watched);
        if (held > memory_limit)
            end_everything(started, (watched == Watched::program_alone ? "the program holds "
                                                                       : "the program and its processes hold ") +
                                        std::to_string(held >> 20) + " MiB");
        if (std::chrono::steady_clock::now() > deadline)
            end_everything(started, "still running after " + std::to_string(time_limit.count()) + " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace wendaro::testing
