// The walk step's own work, without the network and the pause: the page
// comes from memory, the pause is recorded, the controls are in memory.
#include "bench/texts.h"
#include "tests/doubles/memory_controls.h"

#include <benchmark/benchmark.h>

#include <string>

namespace wendaro::bench {
namespace {

constexpr std::string_view page_address = "http://page.test/";
constexpr std::size_t lists_near_full = 32'700;

void fill(testing::MemoryListBox& list, std::size_t entries)
{
    // Resizing works both ways: entries appended by the step before are cut off, and only missing
    // ones are filled in. A list that grew from 32'700 to 32'740 goes back to 32'700 with its old
    // strings kept.
    list.entries.resize(entries, "http://history.test/an/entry/of/the/walk");
    list.selected = -1;
}

void walk_step(benchmark::State& state, Text which, std::size_t list_entries)
{
    testing::Form1Rig rig;
    rig.Inet1.pages[std::string(page_address)] = text_of(which);
    // Each iteration has to start from the same lists, address and draws, so they are put back
    // with the clock stopped, and only complete_page is timed.
    for (auto _ : state) {
        state.PauseTiming();
        fill(rig.List1, list_entries);
        fill(rig.List2, list_entries);
        rig.Inet1.fetched.clear();
        rig.sleeper.pauses.clear();
        rig.WebBrowser1.current = page_address;
        rig.random.draws = {0.5F, 0.5F};
        state.ResumeTiming();
        rig.complete_page();
    }
    // The record is cleared before each step, so this looks at the last iteration alone.
    if (rig.sleeper.pauses.size() != 1) state.SkipWithError("the step did not run to its pause");
    // The growth of List2 over its starting size, again in the last iteration.
    state.counters["links"] = static_cast<double>(rig.List2.entries.size() - list_entries);
}

} // namespace

BENCHMARK_CAPTURE(walk_step, typical_200KiB_lists_empty, Text::typical_200KiB, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(walk_step, typical_200KiB_lists_32700, Text::typical_200KiB, lists_near_full)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(walk_step, lines_2MiB_lists_empty, Text::lines_2MiB, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(walk_step, lines_2MiB_lists_32700, Text::lines_2MiB, lists_near_full)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(walk_step, lines_10MiB_lists_empty, Text::lines_10MiB, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(walk_step, lines_10MiB_lists_32700, Text::lines_10MiB, lists_near_full)
    ->Unit(benchmark::kMillisecond);

} // namespace wendaro::bench
