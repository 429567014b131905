// The resident memory of a long walk over a generated web on 127.0.0.1:
// the real transfer, matcher and random source, in-memory controls, a
// browser that arrives at once and a pause that is only recorded.
#include "bench/corpus.h"
#include "bench/served_pages.h"
#include "platform/fetch/curl_transfer.h"
#include "platform/system/clock_random.h"
#include "tests/doubles/memory_controls.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <fstream>
#include <stdexcept>
#include <string>

namespace wendaro::bench {
namespace {

constexpr int web_pages = 300;

// Page n links to up to 80 others; every 37th page is a dead end, so that
// the walk also backtracks.
std::string web_page(std::string_view origin, std::string_view path)
{
    int n = 0;
    const std::string_view number = path.substr(path.find_last_of('/') + 1);
    std::from_chars(number.data(), number.data() + number.size(), n);
    std::string page = "<html><body>\n" + text_without_links(static_cast<std::size_t>(n % 20 + 1) * 8 * KiB);
    const int links = n % 37 == 0 ? 0 : n % 81;
    for (int i = 1; i <= links; ++i) {
        const int target = (n * 7 + i * 13) % web_pages;
        page += "<a href=\"" + std::string(origin) + "/page/" + std::to_string(target) + "\">page " +
                std::to_string(target) + "</a>\n";
    }
    return page + "</body></html>\n";
}

double resident_mib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    throw std::runtime_error("bench: no VmRSS in /proc/self/status");
}

struct LoopbackWalkRig {
    testing::MemoryTextBox Text1;
    testing::MemoryTextBox Text2;
    testing::MemoryTextBox Text3;
    testing::MemoryListBox List1;
    testing::MemoryListBox List2;
    testing::MemoryLabel Label1;
    testing::FakeBrowser WebBrowser1;
    CurlTransfer Inet1;
    ClockRandom random;
    testing::RecordingSleeper sleeper;
    Form1 form{{Text1, Text2, Text3, List1, List2, Label1},
               {WebBrowser1, Inet1, pcre2_matcher_factory(), random, sleeper}};

    void step()
    {
        form.WebBrowser1_DocumentComplete(WebBrowser1.current);
        // The doubles' own records are not the program's memory.
        Label1.captions.clear();
        sleeper.pauses.clear();
    }
};

void walk_memory(benchmark::State& state)
{
    testing::LoopbackSite site;
    const std::string origin = site.address("");
    serve_every_path(site, [&origin](std::string_view path) { return web_page(origin, path); });
    for (auto _ : state) {
        LoopbackWalkRig rig;
        rig.WebBrowser1.current = origin + "/page/1";
        for (int i = 0; i < 100; ++i)
            rig.step();
        state.counters["rss_step100_MiB"] = resident_mib();
        for (int i = 100; i < 1000; ++i)
            rig.step();
        state.counters["rss_step1000_MiB"] = resident_mib();
        state.counters["list2_entries"] = static_cast<double>(rig.List2.entries.size());
    }
    state.counters["growth_MiB"] = state.counters["rss_step1000_MiB"] - state.counters["rss_step100_MiB"];
}

} // namespace

BENCHMARK(walk_memory)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace wendaro::bench
