// The link extraction over page texts, beside the memory bandwidth (memchr
// for a byte the text does not hold) and beside std::regex.
#include "bench/texts.h"
#include "platform/regex/pcre2_matcher.h"
#include "walk/walk_step.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <regex>

namespace wendaro::bench {
namespace {

constexpr char absent_byte = '\x01';

void set_bytes(benchmark::State& state, const std::string& text)
{
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void memchr_scan(benchmark::State& state, Text which)
{
    const std::string& text = text_of(which);
    if (text.find(absent_byte) != std::string::npos) state.SkipWithError("the text holds the reference byte");
    for (auto _ : state) {
        const void* found = std::memchr(text.data(), absent_byte, text.size());
        benchmark::DoNotOptimize(found);
    }
    set_bytes(state, text);
}

void pcre2_extraction(benchmark::State& state, Text which)
{
    const std::string& text = text_of(which);
    Pcre2Matcher matcher;
    matcher.set_pattern(link_pattern);
    matcher.set_global(true);
    std::size_t matches = 0;
    for (auto _ : state) {
        const MatchList found = matcher.execute(text);
        matches = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    set_bytes(state, text);
    state.counters["matches"] = static_cast<double>(matches);
}

void std_regex_extraction(benchmark::State& state, Text which)
{
    const std::string& text = text_of(which);
    const std::regex pattern{std::string(link_pattern)};
    std::size_t matches = 0;
    for (auto _ : state) {
        MatchList found;
        for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
            found.push_back(it->str());
        matches = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    set_bytes(state, text);
    state.counters["matches"] = static_cast<double>(matches);
}

// libstdc++'s executor recurses once per character of a [^>]* run and
// overflows the stack at some ten thousand; this case is not run.
void std_regex_skipped(benchmark::State& state, Text)
{
    state.SkipWithError("not run: std::regex recurses once per character of the [^>]* run and crashes");
    for (auto _ : state) {
    }
}

} // namespace

BENCHMARK_CAPTURE(memchr_scan, typical_200KiB, Text::typical_200KiB);
BENCHMARK_CAPTURE(pcre2_extraction, typical_200KiB, Text::typical_200KiB);
BENCHMARK_CAPTURE(std_regex_extraction, typical_200KiB, Text::typical_200KiB);

BENCHMARK_CAPTURE(memchr_scan, lines_10MiB, Text::lines_10MiB);
BENCHMARK_CAPTURE(pcre2_extraction, lines_10MiB, Text::lines_10MiB);
BENCHMARK_CAPTURE(std_regex_extraction, lines_10MiB, Text::lines_10MiB);

BENCHMARK_CAPTURE(memchr_scan, one_line_10MiB, Text::one_line_10MiB);
BENCHMARK_CAPTURE(pcre2_extraction, one_line_10MiB, Text::one_line_10MiB);
BENCHMARK_CAPTURE(std_regex_extraction, one_line_10MiB, Text::one_line_10MiB);

BENCHMARK_CAPTURE(memchr_scan, back_to_back_50000, Text::back_to_back_50000);
BENCHMARK_CAPTURE(pcre2_extraction, back_to_back_50000, Text::back_to_back_50000);
BENCHMARK_CAPTURE(std_regex_extraction, back_to_back_50000, Text::back_to_back_50000);

// Twice, at two sizes: the same speed at both is what linear means.
BENCHMARK_CAPTURE(memchr_scan, unclosed_10MiB, Text::unclosed_10MiB);
BENCHMARK_CAPTURE(pcre2_extraction, unclosed_10MiB, Text::unclosed_10MiB);
BENCHMARK_CAPTURE(std_regex_skipped, unclosed_10MiB, Text::unclosed_10MiB);
BENCHMARK_CAPTURE(memchr_scan, unclosed_30MiB, Text::unclosed_30MiB);
BENCHMARK_CAPTURE(pcre2_extraction, unclosed_30MiB, Text::unclosed_30MiB);

} // namespace wendaro::bench
