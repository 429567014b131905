#pragma once

#include "walk/platform.h"

#include <sys/prctl.h>

#include <thread>

namespace wendaro {

class ThreadSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds duration) override { sleep_until(Clock::now() + duration); }
    // Without a slack of its own, the kernel may end the sleep up to 50 µs
    // late to wake this thread together with others.
    void sleep_until(Clock::time_point deadline) override
    {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        std::this_thread::sleep_until(deadline);
    }
};

} // namespace wendaro
