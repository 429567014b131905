// Work put off until the main loop next gets to it, once a delay has passed,
// and before the frame clock's own idle, so that the next frame shows what
// it did. Asked for again while it waits, it still runs once.
#pragma once

#include <glibmm/main.h>

#include <chrono>
#include <functional>

namespace wendaro {

class BeforeNextFrame {
public:
    explicit BeforeNextFrame(std::function<void()> work, std::chrono::milliseconds delay = {})
        : m_work(std::move(work)), m_delay(delay)
    {
    }
    ~BeforeNextFrame() { cancel(); }
    BeforeNextFrame(const BeforeNextFrame&) = delete;
    BeforeNextFrame& operator=(const BeforeNextFrame&) = delete;

    void ask();
    void cancel() { m_waiting.disconnect(); }

private:
    std::function<void()> m_work;
    std::chrono::milliseconds m_delay;
    sigc::connection m_waiting;
};

} // namespace wendaro
