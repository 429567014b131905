// Ends the test process, and every process it started, once the processes
// watched hold more than a memory limit, or once a time limit has passed: a
// page that takes memory without bound must not take the machine with it
// when the program fails to stop it, and a test held in a dialog's own main
// loop says so.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

namespace wendaro::testing {

class RunawayGuard {
public:
    // What the test's own process, which is the program, holds of its own
    // (without the files it maps, such as fonts, and what it shares); or all
    // it holds and all that every process it started holds.
    enum class Watched { program_alone, program_and_started };

    RunawayGuard(std::size_t memory_limit, std::chrono::seconds time_limit,
                 Watched watched = Watched::program_and_started);
    ~RunawayGuard();
    RunawayGuard(const RunawayGuard&) = delete;
    RunawayGuard& operator=(const RunawayGuard&) = delete;

private:
    void watch(std::size_t memory_limit, std::chrono::seconds time_limit, Watched watched);

    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

} // namespace wendaro::testing
