/*
 * Each arrival is queued, and the outermost arrive call drains the queue in a loop; an arrival
 * from inside deliver just joins it, so steps do not nest.
 */
#include "app/form1/completion_queue.h"

#include <utility>

namespace wendaro {

CompletionQueue::CompletionQueue(std::function<void(std::string_view URL)> deliver,
                                 std::function<PageNumber()> current_page)
    : m_deliver(std::move(deliver)), m_current_page(std::move(current_page))
{
}

void CompletionQueue::arrive(const Completion& completion)
{
    m_waiting.push_back(completion);
    if (m_delivering) return;
    m_delivering = true;
    while (const std::optional<std::string> next = take_last_of_current_page())
        m_deliver(*next);
    m_delivering = false;
}

std::optional<std::string> CompletionQueue::take_last_of_current_page()
{
    const PageNumber current = m_current_page();
    std::optional<std::string> last;
    for (Completion& completion : m_waiting)
        if (completion.page == current) last = std::move(completion.URL);
    // Matches and others go alike, so the loop in arrive ends once a step brings no new
    // completion.
    m_waiting.clear();
    return last;
}

} // namespace wendaro
