// The browser's completions, one walk step at a time. A completion that
// arrives while a step runs (during its hold, when the main loop goes on)
// waits, and is delivered when the step has ended, in the order of arrival.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace wendaro {

class CompletionQueue {
public:
    // deliver runs one step; it must not throw.
    explicit CompletionQueue(std::function<void(std::string_view URL)> deliver) : m_deliver(std::move(deliver)) {}

    void arrive(std::string_view URL)
    {
        m_waiting.emplace_back(URL);
        if (m_delivering) return;
        m_delivering = true;
        while (!m_waiting.empty()) {
            const std::string next = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_deliver(next);
        }
        m_delivering = false;
    }

private:
    std::function<void(std::string_view URL)> m_deliver;
    std::deque<std::string> m_waiting;
    bool m_delivering = false;
};

} // namespace wendaro
