// The browser's completions, one walk step at a time, and only for the page
// the browser is on. A completion that arrives while a step runs (during its
// hold, when the main loop goes on) waits for the step's end. Then those of a
// page the browser has left since are dropped, and of the rest only the last
// runs a step: a step for a page already left would fetch whatever the
// browser shows by then, and a page that reloads itself all through a step
// would leave a backlog of such steps.
#pragma once

#include "walk/platform.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro {

class CompletionQueue {
public:
    // deliver runs one step; it must not throw. current_page tells the page
    // the browser is on, or is going to while a navigation is under way.
    CompletionQueue(std::function<void(std::string_view URL)> deliver, std::function<PageNumber()> current_page);

    // A completion of a page other than the current one starts nothing.
    void arrive(const Completion& completion);

private:
    // The last waiting completion of the current page; the others go.
    std::optional<std::string> take_last_of_current_page();

    std::function<void(std::string_view URL)> m_deliver;
    std::function<PageNumber()> m_current_page;
    std::vector<Completion> m_waiting;
    bool m_delivering = false;
};

} // namespace wendaro
