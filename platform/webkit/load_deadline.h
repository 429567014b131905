// How long the browser gives a top-level load: as long as the transfer gives
// a fetch. A server that never answers, a body that never ends or an image
// that never comes would otherwise keep the page from ever completing.
#pragma once

#include <sigc++/connection.h>

#include <chrono>
#include <functional>

namespace wendaro {

class LoadDeadline {
public:
    // overdue runs, from the main loop, once a load has outlasted limit.
    LoadDeadline(std::chrono::milliseconds limit, std::function<void()> overdue);
    ~LoadDeadline();
    LoadDeadline(const LoadDeadline&) = delete;
    LoadDeadline& operator=(const LoadDeadline&) = delete;

    // A load begins now; the one before, if any, no longer counts.
    void begin();
    void end();

private:
    bool expire();

    std::chrono::milliseconds m_limit;
    std::function<void()> m_overdue;
    sigc::connection m_timer;
};

} // namespace wendaro
