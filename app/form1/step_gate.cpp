#include "app/form1/step_gate.h"

#include <exception>
#include <utility>

namespace wendaro {
StepGate::StepGate(std::function<void(std::string_view URL)> step, std::function<PageNumber()> current_page)
    : m_step(std::move(step)), m_current_page(std::move(current_page))
{
}

void StepGate::act(Act act)
{
    if (step_runs()) {
        m_acts.push_back(std::move(act));
        return;
    }
    act();
}

void StepGate::complete(const Completion& completion)
{
    m_completions.push_back(completion);
    if (m_state != State::open) return;
    m_state = State::delivering;
    // Open again however the delivery ends.
    struct Reopen {
        State& state;
        ~Reopen() { state = State::open; }
    } const reopen{m_state};
    while (const std::optional<std::string> next = take_last_of_current_page())
        run_step(*next);
}

// A step that throws still lets what waited for it go, before its error
// goes on.
void StepGate::run_step(std::string_view URL)
{
    m_state = State::stepping;
    std::exception_ptr failure;
    try {
        m_step(URL);
    } catch (...) {
        failure = std::current_exception();
    }
    m_state = State::delivering;
    run_waiting_acts();
    if (failure) std::rethrow_exception(failure);
}

void StepGate::run_waiting_acts()
{
    while (!m_acts.empty()) {
        const Act next = std::move(m_acts.front());
        m_acts.pop_front();
        next();
    }
}

std::optional<std::string> StepGate::take_last_of_current_page()
{
    const PageNumber current = m_current_page();
    std::optional<std::string> last;
    for (Completion& completion : m_completions)
        if (completion.page == current) last = std::move(completion.URL);
    m_completions.clear();
    return last;
}

} // namespace wendaro
