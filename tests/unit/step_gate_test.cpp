#include "app/form1/step_gate.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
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

Event moves_on_to(PageNumber page)
{
    return {"", page};
}

// The browser, the gate, and steps that play what happens during each.
class GateRig {
public:
    GateRig(PageNumber page, std::map<std::string, std::vector<Event>> during)
        : m_page(page), m_during(std::move(during))
    {
    }

    void arrive(const Event& event) { gate.complete({event.URL, event.page}); }
    const Entries& steps() const { return m_steps; }

    StepGate gate{[this](std::string_view URL) { run_step(URL); }, [this] { return m_page; }};

private:
    void run_step(std::string_view URL)
    {
        EXPECT_FALSE(m_in_step) << "a step inside a step: " << URL;
        EXPECT_TRUE(gate.step_runs());
        m_in_step = true;
        m_steps.emplace_back(URL);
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
};

TEST(StepGate, RunsStepsOneAtATimeOnlyForThePageTheBrowserIsOn)
{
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
        GateRig rig(test.page, test.during);
        rig.arrive(test.first);
        EXPECT_EQ(rig.steps(), test.steps);
    }
}

TEST(StepGate, TakesCompletionsAgainOnceTheBrowserIsOnANewPage)
{
    GateRig rig(1, {{"a", {arrives("b", 1), moves_on_to(2)}}});
    rig.arrive(arrives("a", 1));
    rig.arrive(arrives("late frame of the page left", 1));
    rig.arrive(arrives("new page", 2));
    EXPECT_EQ(rig.steps(), (Entries{"a", "new page"}));
    EXPECT_FALSE(rig.gate.step_runs());
}

// The acts made during a step run at its end, in the order made, before
// the next step: an act that moves the browser on drops what the step left
// waiting.
TEST(StepGate, RunsActsAtOnceBetweenStepsAndAfterTheStepInTheOrderMadeDuringIt)
{
    Entries ran;
    PageNumber page = 1;
    std::function<void(std::string_view)> step;
    StepGate gate([&](std::string_view URL) { step(URL); }, [&] { return page; });
    const auto act = [&](std::string name, PageNumber moves_to = 0) {
        gate.act([&, name, moves_to] {
            ran.push_back(name);
            if (moves_to) page = moves_to;
        });
    };
    step = [&](std::string_view URL) {
        if (URL == "a") {
            act("first");
            act("second, which moves on", 2);
            gate.complete({"b, of the page left", 1});
        }
        ran.push_back("step " + std::string(URL) + " ends");
    };
    act("between");
    gate.complete({"a", 1});
    gate.complete({"c", 2});
    act("after");
    EXPECT_EQ(ran, (Entries{"between", "step a ends", "first", "second, which moves on", "step c ends", "after"}));
}

// The acts that waited run, and the gate opens again, also after a step
// that threw; its error goes on.
TEST(StepGate, AStepThatThrowsStillLetsWhatWaitedGo)
{
    Entries ran;
    bool throws = true;
    StepGate gate(
        [&](std::string_view URL) {
            gate.act([&] { ran.push_back("waited"); });
            ran.push_back(std::string(URL));
            if (std::exchange(throws, false)) throw std::runtime_error("step failed");
        },
        [] { return PageNumber{1}; });
    EXPECT_THROW(gate.complete({"a", 1}), std::runtime_error);
    EXPECT_FALSE(gate.step_runs());
    gate.act([&] { ran.push_back("at once"); });
    gate.complete({"b", 1});
    EXPECT_EQ(ran, (Entries{"a", "waited", "at once", "b", "waited"}));
}

} // namespace
} // namespace wendaro::testing
