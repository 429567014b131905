// The pause and the random source for the tests of the real window: the
// pause is slept for real, so that the window draws meanwhile, but short.
#pragma once

#include "walk/platform.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace wendaro::testing {

// Says when it is pausing, for the main thread to look, and counts the
// pauses that have ended: each a step that has come to its pick.
class ShortSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds) override
    {
        ++pauses_begun;
        pausing = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(length_ms.load()));
        pausing = false;
        ++pauses_ended;
    }

    std::atomic<int> length_ms = 150;
    std::atomic<bool> pausing = false;
    std::atomic<int> pauses_begun = 0;
    std::atomic<int> pauses_ended = 0;
};

// Pauses briefly, but for one pause that it holds until the test lets it
// go: the moment of a pause made exact.
class GatedSleeper final : public Sleeper {
public:
    explicit GatedSleeper(int held_pause) : m_held_pause(held_pause) {}

    void sleep(std::chrono::milliseconds) override
    {
        if (++pauses_begun != m_held_pause) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            return;
        }
        std::unique_lock lock(m_mutex);
        holding = true;
        m_opened.wait(lock, [this] { return m_open; });
        holding = false;
    }

    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_opened.notify_all();
    }

    std::atomic<int> pauses_begun = 0;
    std::atomic<bool> holding = false;

private:
    const int m_held_pause;
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// Draws the fractions in turn, the last one from then on: {0.999F} picks
// the newest candidate every time.
class RepeatingRandom final : public RandomSource {
public:
    explicit RepeatingRandom(std::vector<float> draws) : m_draws(std::move(draws)) {}
    void reseed() override {}
    float draw() override { return m_draws.size() > 1 ? take_first() : m_draws.front(); }

private:
    float take_first()
    {
        const float r = m_draws.front();
        m_draws.erase(m_draws.begin());
        return r;
    }

    std::vector<float> m_draws;
};

} // namespace wendaro::testing
