// The whole walk step, step after step, over in-memory controls: the fuzzer's
// bytes give each step's page text, which fetches, locations, appends and
// draws fail, and the draws themselves. A model of the walk, kept beside the
// controls, says after every step what they must hold.
#include "tests/doubles/memory_controls.h"
#include "tests/fuzz/oracle.h"
#include "walk/status_texts.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace wendaro;
using namespace wendaro::fuzzing;
using Entries = std::vector<std::string>;

// Serves the page of the step, or fails when the step has none.
class StepTransfer final : public Transfer {
public:
    std::optional<std::string> page;
    int fetches = 0;

    std::string OpenURL(std::string_view) override
    {
        ++fetches;
        if (!page) throw std::runtime_error("fuzz: the fetch fails");
        return *page;
    }
};

// Draws 24 of the fuzzer's bits at a time, so every draw is below 1.
class BytesRandom final : public RandomSource {
public:
    FuzzedDataProvider* bytes = nullptr;
    bool failing = false;
    std::vector<float> drawn;

    void reseed() override {}
    float draw() override
    {
        if (failing) throw std::runtime_error("fuzz: the draw fails");
        constexpr std::uint32_t one = 1U << 24;
        const float r =
            static_cast<float>(bytes->ConsumeIntegralInRange<std::uint32_t>(0, one - 1)) / static_cast<float>(one);
        drawn.push_back(r);
        return r;
    }
};

using Rig = testing::BasicForm1Rig<StepTransfer, BytesRandom>;

struct StepScript {
    bool fetch_fails = false;
    bool location_fails = false;
    bool list1_refuses = false;
    bool list2_refuses = false;
    bool draws_fail = false;
    std::string address;
    std::string page;
};

StepScript next_script(FuzzedDataProvider& bytes, const std::string& location)
{
    const auto flags = bytes.ConsumeIntegral<std::uint8_t>();
    // The empty address and the blank page start no step.
    const unsigned address_kind = flags >> 5U;
    const std::string address = address_kind == 2 ? "" : address_kind == 3 ? "about:blank" : location;
    StepScript script{
        (flags & 1U) != 0, (flags & 2U) != 0, (flags & 4U) != 0, (flags & 8U) != 0, (flags & 16U) != 0, address, {}};
    // A short chunk repeated a few times, so that pages hold many links.
    const unsigned repeats = 1U << (bytes.ConsumeIntegral<std::uint8_t>() % 7U);
    const std::string chunk = bytes.ConsumeRandomLengthString(128);
    for (unsigned i = 0; i < repeats; ++i)
        script.page += chunk;
    return script;
}

// What the controls must hold.
struct Model {
    Entries List1;
    Entries List2;
    std::string Text1{"Please choose URL and click on Play!\r\n"};
    std::string Text2{"http://start.test"};
    ListIndex selected = -1;
    Entries captions;
    Entries navigations;
    std::size_t pauses = 0;
};

void append_all(Entries& list, const Entries& addresses, bool refuses)
{
    for (const std::string& address : addresses)
        if (!refuses && list.size() < ListBox::max_entries) list.push_back(address);
}

// The history entries 1 to the integer part of r * count; a failed draw
// leaves the counter at 0, so the entry at 0 alone is copied.
Entries refill(const Entries& history, const std::vector<float>& drawn, bool refuses)
{
    if (refuses) return {};
    if (drawn.empty()) return {history.front()};
    const float bound = drawn.front() * static_cast<float>(history.size());
    Entries copied;
    for (std::size_t i = 1; static_cast<float>(i) <= bound; ++i)
        copied.push_back(history.at(i));
    return copied;
}

void pick(Model& model, const std::vector<float>& drawn)
{
    ++model.pauses;
    if (model.List1.empty()) {
        model.captions.emplace_back(status::no_luck);
        return;
    }
    const float r = drawn.empty() ? 0.0F : drawn.back();
    const auto index = static_cast<std::size_t>(static_cast<float>(model.List1.size()) * r);
    check(index < model.List1.size(), "the pick lies beyond the candidates");
    model.selected = static_cast<ListIndex>(index);
    model.navigations.push_back(model.List1[index]);
    model.Text2 = model.List1[index];
    model.captions.insert(model.captions.end(), {std::string(status::loading_clicked),
                                                 std::string(status::loading_yours), std::string(status::redirecting)});
}

// One step of the walk, as the model sees it.
void step(Model& model, const StepScript& script, const std::vector<float>& drawn)
{
    model.captions.emplace_back(status::extracting);
    if (!script.location_fails && !script.fetch_fails) model.Text1 = script.page;
    const PlainLinks links = plain_links(model.Text1);
    if (!links.matches.empty()) {
        append_all(model.List1, links.addresses, script.list1_refuses);
        append_all(model.List2, links.addresses, script.list2_refuses);
        pick(model, drawn);
        return;
    }
    model.List1.clear();
    model.selected = -1;
    model.captions.emplace_back(status::backtracking);
    if (model.List2.empty()) {
        model.captions.emplace_back(status::no_luck);
        model.Text1 = status::end_of_journey;
        return;
    }
    model.List1 = refill(model.List2, drawn, script.list1_refuses);
    pick(model, drawn);
}

void check_controls(const Rig& rig, const Model& model)
{
    check(rig.List1.entries == model.List1, "List1 differs from the model");
    check(rig.List2.entries == model.List2, "List2 differs from the model");
    check(rig.List1.selected == model.selected, "the selected candidate differs from the model");
    check(rig.Text1.value == model.Text1, "Text1 differs from the model");
    check(rig.Text2.value == model.Text2, "Text2 differs from the model");
    check(rig.Label1.captions == model.captions, "the captions differ from the model");
    check(rig.WebBrowser1.navigations == model.navigations, "the navigations differ from the model");
    check(rig.sleeper.pauses.size() == model.pauses, "the pauses differ from the model");
    check(rig.List1.shown == (model.pauses > 0), "List1 is not shown from the first pause on");
    check(model.navigations.empty() || rig.Text3.value == model.navigations.back(), "Text3 after the pick");
}

void run_step(Rig& rig, Model& model, const StepScript& script)
{
    rig.Inet1.page.reset();
    if (!script.fetch_fails) rig.Inet1.page = script.page;
    rig.Inet1.fetches = 0;
    rig.WebBrowser1.fail_location = script.location_fails;
    rig.List1.fail_appends = script.list1_refuses;
    rig.List2.fail_appends = script.list2_refuses;
    rig.random.failing = script.draws_fail;
    rig.random.drawn.clear();
    rig.form.WebBrowser1_DocumentComplete(script.address);
    const bool starts_step = !script.address.empty() && script.address != "about:blank";
    check(rig.Inet1.fetches == (starts_step && !script.location_fails ? 1 : 0), "the fetches of the step");
    if (starts_step) step(model, script, rig.random.drawn);
    check_controls(rig, model);
}

} // namespace

// Both lists start nearly full for some inputs, so that the bound of 32,767
// entries is met in a step or two. Short entries keep this cheap.
void prefill(FuzzedDataProvider& bytes, Rig& rig, Model& model)
{
    const auto choice = bytes.ConsumeIntegral<std::uint8_t>();
    if (choice < 0xF0) return;
    const std::size_t count = ListBox::max_entries - (0xFFU - choice) * 8U;
    for (std::size_t i = 0; i < count; ++i)
        model.List1.push_back("http" + std::to_string(i));
    model.List2 = model.List1;
    rig.List1.entries = model.List1;
    rig.List2.entries = model.List2;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr int most_steps = 32;
    FuzzedDataProvider bytes(data, size);
    Rig rig;
    Model model;
    prefill(bytes, rig, model);
    rig.random.bytes = &bytes;
    rig.WebBrowser1.current = "http://start.test";
    for (int i = 0; i < most_steps && bytes.remaining_bytes() > 0; ++i)
        run_step(rig, model, next_script(bytes, rig.WebBrowser1.current));
    return 0;
}
