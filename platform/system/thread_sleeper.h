#pragma once

#include "walk/platform.h"

#include <thread>

namespace wendaro {

class ThreadSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds duration) override { std::this_thread::sleep_for(duration); }
};

} // namespace wendaro
