/*
 * Plays scripted completions through a CompletionQueue and compares the steps it ran, in order.
 * The rig stands in for the browser: it tells the queue which page it is on and supplies the step
 * the queue calls. That step looks up the events listed for its URL and plays them while it is
 * still running, so they reach the queue in the middle of a step or change the page under it.
 */
#include "app/form1/completion_queue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using Entries = std::vector<std::string>;

// Something that happens while a step runs: a completion arrives for a
// page, or the browser moves on to the page given (by the step's pick, or
// by the page itself).
struct Event {
    std::string URL;
    PageNumber page;
};

Event arrives(std::string URL, PageNumber page)
{
    return {std::move(URL), page};
}

// The empty URL is what marks a move to run_step, so a completion in a script needs a URL that is
// not empty.
Event moves_on_to(PageNumber page)
{
    return {"", page};
}

// The browser, the queue, and steps that play what happens during each.
class QueueRig {
public:
    QueueRig(PageNumber page, std::map<std::string, std::vector<Event>> during)
        : m_page(page), m_during(std::move(during))
    {
    }

    void arrive(const Event& event) { m_queue.arrive({event.URL, event.page}); }
    const Entries& steps() const { return m_steps; }

private:
    void run_step(std::string_view URL)
    {
        // A completion that arrives during a step must only be held; if arrive() ran it at once,
        // this function would be entered again before m_in_step is cleared.
        EXPECT_FALSE(m_in_step) << "a step inside a step: " << URL;
        m_in_step = true;
        m_steps.emplace_back(URL);
        // A URL without a script gets an empty list from operator[], so its step plays nothing.
        for (const Event& event : m_during[std::string(URL)]) {
            if (event.URL.empty())
                m_page = event.page;
            else
                arrive(event);
        }
        m_in_step = false;
    }

    PageNumber m_page;
    std::map<std::string, std::vector<Event>> m_during;
    Entries m_steps;
    bool m_in_step = false;
    // Declared last, so that the members its callbacks reach through this are built before it and
    // destroyed after it.
    CompletionQueue m_queue{[this](std::string_view URL) { run_step(URL); }, [this] { return m_page; }};
};

TEST(CompletionQueue, RunsStepsOneAtATimeOnlyForThePageTheBrowserIsOn)
{
    // In the fifth case a starts on page 1, b arrives, and the page becomes 2, which makes b
    // stale. Then c and d arrive for page 2, and the late frame of page 1 must not displace d.
    // When a returns, d alone runs.
    struct Case {
        std::string_view name;
        PageNumber page; // the browser is on it when the first arrives
        Event first;
        std::map<std::string, std::vector<Event>> during; // the step of each URL
        Entries steps;
    } cases[] = {
        {"a completion while no step runs runs one at once", 1, arrives("a", 1), {}, {"a"}},
        {"a completion of a page already left starts nothing", 2, arrives("a", 1), {}, {}},
        {"what arrives during a step that moves the browser on is dropped",
         1,
         arrives("a", 1),
         {{"a", {arrives("b", 1), arrives("c", 1), moves_on_to(2), arrives("late frame", 1)}}},
         {"a"}},
        {"of what arrives during a step that goes nowhere, only the last runs",
         1,
         arrives("a", 1),
         {{"a", {arrives("b", 1), arrives("c", 1), arrives("d", 1)}}},
         {"a", "d"}},
        {"a page that moves on by itself during the step: the last of the page it is on now",
         1,
         arrives("a", 1),
         {{"a", {arrives("b", 1), moves_on_to(2), arrives("c", 2), arrives("d", 2), arrives("late frame", 1)}}},
         {"a", "d"}},
        {"a page that moves on by itself during a step that moves on too: nothing",
         1,
         arrives("a", 1),
         {{"a", {moves_on_to(2), arrives("b", 2), moves_on_to(3)}}},
         {"a"}},
        {"the step run after a step holds what arrives during it too",
         1,
         arrives("a", 1),
         {{"a", {arrives("b", 1)}},
          {"b", {arrives("c", 1), arrives("d", 1)}},
          {"d", {arrives("e", 1), moves_on_to(2)}}},
         {"a", "b", "d"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QueueRig rig(test.page, test.during);
        rig.arrive(test.first);
        EXPECT_EQ(rig.steps(), test.steps);
    }
}

TEST(CompletionQueue, TakesCompletionsAgainOnceTheBrowserIsOnANewPage)
{
    // The completion b belongs to page 1, which is left before step a ends, so it is dropped. The
    // late frame is of page 1 too, while the last completion matches page 2 and finds no step
    // running.
    QueueRig rig(1, {{"a", {arrives("b", 1), moves_on_to(2)}}});
    rig.arrive(arrives("a", 1));
    rig.arrive(arrives("late frame of the page left", 1));
    rig.arrive(arrives("new page", 2));
    EXPECT_EQ(rig.steps(), (Entries{"a", "new page"}));
}

} // namespace
} // namespace wendaro::testing
