// Ends the test process, and every process it started, once together they
// hold more than a memory limit, or once a time limit has passed: a page
// that takes memory without bound must not take the machine with it when
// the program fails to stop it, and a test held in a dialog's own main loop
// says so.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>

namespace wendaro::testing {

class RunawayGuard {
public:
    RunawayGuard(std::size_t memory_limit, std::chrono::seconds time_limit);
    ~RunawayGuard();
    RunawayGuard(const RunawayGuard&) = delete;
    RunawayGuard& operator=(const RunawayGuard&) = delete;

private:
    void watch(std::size_t memory_limit, std::chrono::seconds time_limit);

    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

} // namespace wendaro::testing
