// What the user does that runs a handler of the program or moves the
// browser: a press of Play, a choice in the candidate list, a link followed
// in the page. While a walk step runs, such an act waits for the step's end
// and then runs, in the order the acts were made, as input waits in the
// window's queue while the step blocks. Made between steps, it runs at once.
#pragma once

#include <deque>
#include <functional>

namespace wendaro {

using Act = std::function<void()>;

class UserActs {
public:
    // Runs step; the acts made meanwhile run once it has ended. Neither a
    // step nor an act may throw.
    void hold_during(const std::function<void()>& step);
    void act(Act act);
    bool holding() const { return m_holding; }

private:
    void run_waiting();

    std::deque<Act> m_waiting;
    bool m_holding = false;
};

} // namespace wendaro
