// The whole walk step, step after step, over in-memory controls: the fuzzer's
// bytes give each step's page text, which fetches, locations, appends and
// draws fail, and the draws themselves. After every step the controls must
// hold what the walk gives for that page, and nothing may crash or leak.
#include "doubles/memory_controls.h"
#include "fuzz/oracle.h"
#include "walk/status_texts.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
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
    // The address the completion reports; the empty one and the blank page
    // start no step.
    int address_kind = 0;
    std::string page;
};

StepScript next_script(FuzzedDataProvider& bytes)
{
    const auto flags = bytes.ConsumeIntegral<std::uint8_t>();
    StepScript script{(flags & 1U) != 0,
                      (flags & 2U) != 0,
                      (flags & 4U) != 0,
                      (flags & 8U) != 0,
                      (flags & 16U) != 0,
                      flags >> 5U,
                      {}};
    // A short chunk repeated many times, so that the lists can fill up.
    const unsigned repeats = 1U << (bytes.ConsumeIntegral<std::uint8_t>() % 12U);
    const std::string chunk = bytes.ConsumeRandomLengthString(256);
    for (unsigned i = 0; i < repeats; ++i)
        script.page += chunk;
    return script;
}

struct Snapshot {
    Entries List1;
    Entries List2;
    std::string Text1;
    std::string Text2;
    std::size_t navigations;
    std::size_t pauses;
    std::size_t captions;
};

Snapshot snapshot(const Rig& rig)
{
    return {rig.List1.entries,
            rig.List2.entries,
            rig.Text1.value,
            rig.Text2.value,
            rig.WebBrowser1.navigations.size(),
            rig.sleeper.pauses.size(),
            rig.Label1.captions.size()};
}

void append_all(Entries& list, const Entries& addresses, bool refuses)
{
    for (const std::string& address : addresses)
        if (!refuses && list.size() < ListBox::max_entries) list.push_back(address);
}

// The history entries 1 to the integer part of r * count; a failed draw
// leaves the counter at 0, so the entry at 0 alone is copied.
Entries refill(const Entries& history, const BytesRandom& random, bool refuses)
{
    if (refuses) return {};
    if (random.drawn.empty()) return {history.front()};
    const float bound = random.drawn.front() * static_cast<float>(history.size());
    Entries copied;
    for (std::size_t i = 1; static_cast<float>(i) <= bound; ++i)
        copied.push_back(history.at(i));
    return copied;
}

Entries captions_since(const Rig& rig, const Snapshot& before)
{
    const auto& all = rig.Label1.captions;
    return {all.begin() + static_cast<std::ptrdiff_t>(before.captions), all.end()};
}

void check_pick(const Rig& rig, const Snapshot& before, const Entries& candidates, Entries captions)
{
    check(rig.List1.entries == candidates, "List1 holds other candidates than the walk gives");
    check(rig.List1.shown, "List1 is not shown after the pause");
    check(rig.sleeper.pauses.size() == before.pauses + 1, "the step does not pause once");
    if (candidates.empty()) {
        captions.emplace_back(status::no_luck);
        check(captions_since(rig, before) == captions, "the captions of an empty pick");
        check(rig.WebBrowser1.navigations.size() == before.navigations, "an empty pick navigates");
        check(rig.Text2.value == before.Text2, "an empty pick writes Text2");
        return;
    }
    const float r = rig.random.drawn.empty() ? 0.0F : rig.random.drawn.back();
    const auto index = static_cast<std::size_t>(static_cast<float>(candidates.size()) * r);
    check(index < candidates.size(), "the pick lies beyond the candidates");
    const std::string& destination = candidates[index];
    check(rig.List1.selected == static_cast<ListIndex>(index), "the selected candidate");
    check(rig.WebBrowser1.navigations.size() == before.navigations + 1, "the pick does not navigate once");
    check(rig.WebBrowser1.navigations.back() == destination, "the navigation goes elsewhere than the pick");
    check(rig.Text2.value == destination && rig.Text3.value == destination, "Text2 and Text3 after the pick");
    captions.insert(captions.end(), {std::string(status::loading_clicked), std::string(status::loading_yours),
                                     std::string(status::redirecting)});
    check(captions_since(rig, before) == captions, "the captions of a pick");
}

void check_step(const Rig& rig, const StepScript& script, const Snapshot& before)
{
    check(rig.Inet1.fetches == (script.location_fails ? 0 : 1), "the step does not fetch once");
    const bool fetched = !script.location_fails && !script.fetch_fails;
    const std::string& text = fetched ? script.page : before.Text1;
    const PlainLinks links = plain_links(text);
    Entries history = before.List2;
    if (!links.matches.empty()) {
        append_all(history, links.addresses, script.list2_refuses);
        check(rig.List2.entries == history, "List2 holds other links than the page gives");
        check(rig.Text1.value == text, "Text1 does not hold the page text");
        Entries candidates = before.List1;
        append_all(candidates, links.addresses, script.list1_refuses);
        check_pick(rig, before, candidates, {std::string(status::extracting)});
        return;
    }
    check(rig.List2.entries == history, "a page without links changes List2");
    const Entries captions{std::string(status::extracting), std::string(status::backtracking)};
    if (history.empty()) {
        check(rig.Text1.value == status::end_of_journey, "Text1 at the end of the journey");
        check(rig.List1.entries.empty(), "List1 at the end of the journey");
        check(captions_since(rig, before) == Entries{captions[0], captions[1], std::string(status::no_luck)},
              "the captions at the end of the journey");
        check(rig.sleeper.pauses.size() == before.pauses, "the end of the journey pauses");
        check(rig.WebBrowser1.navigations.size() == before.navigations, "the end of the journey navigates");
        return;
    }
    check(rig.Text1.value == text, "Text1 does not hold the page text");
    check_pick(rig, before, refill(history, rig.random, script.list1_refuses), captions);
}

void check_unchanged(const Rig& rig, const Snapshot& before)
{
    const Snapshot after = snapshot(rig);
    check(rig.Inet1.fetches == 0, "a completion that starts no step fetches");
    check(after.List1 == before.List1 && after.List2 == before.List2 && after.Text1 == before.Text1 &&
              after.Text2 == before.Text2 && after.navigations == before.navigations && after.pauses == before.pauses &&
              after.captions == before.captions,
          "a completion that starts no step changes the controls");
}

void run_step(Rig& rig, const StepScript& script)
{
    rig.Inet1.page.reset();
    if (!script.fetch_fails) rig.Inet1.page = script.page;
    rig.Inet1.fetches = 0;
    rig.WebBrowser1.fail_location = script.location_fails;
    rig.List1.fail_appends = script.list1_refuses;
    rig.List2.fail_appends = script.list2_refuses;
    rig.random.failing = script.draws_fail;
    rig.random.drawn.clear();
    const Snapshot before = snapshot(rig);
    const std::string address = script.address_kind == 2   ? ""
                                : script.address_kind == 3 ? "about:blank"
                                                           : rig.WebBrowser1.current;
    rig.form.WebBrowser1_DocumentComplete(address);
    if (address.empty() || address == "about:blank")
        check_unchanged(rig, before);
    else
        check_step(rig, script, before);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr int most_steps = 64;
    FuzzedDataProvider bytes(data, size);
    Rig rig;
    rig.random.bytes = &bytes;
    rig.WebBrowser1.current = "http://start.test";
    for (int step = 0; step < most_steps && bytes.remaining_bytes() > 0; ++step)
        run_step(rig, next_script(bytes));
    return 0;
}
