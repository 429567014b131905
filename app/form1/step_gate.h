// Whether a walk step runs, and what waits for its end. The browser's
// completions run one step at a time, and only for the page the browser is
// on: a completion that arrives while a step runs (during its hold, when the
// main loop goes on) waits, and so does the user's act. At the step's end the
// acts run, in the order made; then the waiting completions of a page the
// browser has left since are dropped, and of the rest only the last runs a
// step: a step for a page already left would fetch whatever the browser
// shows by then, and a page that reloads itself all through a step would
// leave a backlog of such steps.
#pragma once

#include "platform/loads/completion.h"
#include "walk/user_acts.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro {

class StepGate final : public UserActs {
public:
    // step runs one step; current_page tells the page the browser is on, or
    // is going to while a navigation is under way.
    StepGate(std::function<void(std::string_view URL)> step, std::function<PageNumber()> current_page);

    bool step_runs() const override { return m_state == State::stepping; }
    void act(Act act) override;
    // A completion of a page other than the current one starts nothing.
    void complete(const Completion& completion);

private:
    // Open: nothing runs. Delivering: the waiting completions are taken, a
    // step at a time, each followed by the acts that waited for it.
    // Stepping: a step runs, and everything waits.
    enum class State { open, delivering, stepping };

    void run_step(std::string_view URL);
    void run_waiting_acts();
    // The last waiting completion of the current page; the others go.
    std::optional<std::string> take_last_of_current_page();

    std::function<void(std::string_view URL)> m_step;
    std::function<PageNumber()> m_current_page;
    State m_state = State::open;
    std::vector<Completion> m_completions;
    std::deque<Act> m_acts;
};

} // namespace wendaro
