// What the user does that runs a handler of the program or moves the
// browser: a press of Play, a choice in the candidate list, a link followed
// in the page. The controls and the browser hand such acts in here. While a
// walk step runs, an act waits for the step's end and then runs, in the
// order the acts were made, as input waits in the window's queue while the
// step blocks; made between steps, it runs at once.
#pragma once

#include <functional>

namespace wendaro {

using Act = std::function<void()>;

class UserActs {
public:
    virtual ~UserActs() = default;
    // Whether an act made now waits for the end of a step.
    virtual bool step_runs() const = 0;
    // Neither an act nor what it runs may throw.
    virtual void act(Act act) = 0;
};

} // namespace wendaro
