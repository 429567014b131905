/*
 * Queues acts made during a step and, once it has ended, runs them oldest first.
 */
#include "app/form1/user_acts.h"

#include <utility>

namespace wendaro {

void UserActs::hold_during(const std::function<void()>& step)
{
    m_holding = true;
    step();
    m_holding = false;
    run_waiting();
}

void UserActs::act(Act act)
{
    if (m_holding) {
        m_waiting.push_back(std::move(act));
        return;
    }
    act();
}

void UserActs::run_waiting()
{
    while (!m_waiting.empty()) {
        // Off the queue before it runs, so a nested drain cannot run it twice.
        const Act next = std::move(m_waiting.front());
        m_waiting.pop_front();
        next();
    }
}

} // namespace wendaro
