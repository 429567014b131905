// The link extraction over page texts, beside PCRE2's JIT alone with the
// same pattern, beside the memory bandwidth (memchr for a byte the text does
// not hold, in cache and over 256 MiB) and beside std::regex.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "bench/corpus.h"
#include "bench/texts.h"
#include "platform/regex/pcre2_matcher.h"
#include "walk/walk_step.h"

#include <benchmark/benchmark.h>
#include <pcre2.h>

#include <cstring>
#include <memory>
#include <regex>
#include <vector>

namespace wendaro::bench {
namespace {

// memchr must read the whole text to learn that this byte is missing; one hit would end the scan
// early and overstate the speed.
constexpr char absent_byte = '\x01';

void set_bytes(benchmark::State& state, const std::string& text)
{
    // For use after the timed loop, when iterations() is the number of rounds run: 100 rounds over
    // 1,000 bytes count as 100,000.
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void scan_for_absent_byte(benchmark::State& state, const std::string& text)
{
    if (text.find(absent_byte) != std::string::npos) state.SkipWithError("the text holds the reference byte");
    for (auto _ : state) {
        const void* found = std::memchr(text.data(), absent_byte, text.size());
        benchmark::DoNotOptimize(found);
    }
    set_bytes(state, text);
}

void memchr_scan(benchmark::State& state, Text which)
{
    scan_for_absent_byte(state, text_of(which));
}

// Far beyond the caches: what memory itself gives.
void memchr_memory_bound(benchmark::State& state)
{
    // Made and filled before the loop, so neither the allocation nor the first touch of its pages
    // is timed.
    const std::string buffer(256 * MiB, 'x');
    scan_for_absent_byte(state, buffer);
}

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// The engine alone: the pattern compiled with JIT, every match found by
// pcre2_jit_match, nothing kept.
void pcre2_jit_match_alone(benchmark::State& state, Text which)
{
    const std::string& text = text_of(which);
    int error = 0;
    PCRE2_SIZE offset = 0;
    // The length is passed, so the pattern needs no closing zero. Options of 0 ask for no UTF
    // mode: pattern and text are matched as bytes.
    const std::unique_ptr<pcre2_code, CodeFree> code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(link_pattern.data()),
                                                                   link_pattern.size(), 0, &error, &offset, nullptr));
    // pcre2_jit_match runs JIT code only and does not fall back on the interpreter, so a pattern
    // without it is reported as an error.
    if (!code || pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) != 0) state.SkipWithError("no JIT for the pattern");
    const std::unique_ptr<pcre2_match_data, MatchDataFree> data(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    // Points into data, and each successful match overwrites it: bounds[0] is the match's start,
    // bounds[1] the offset just past its end.
    const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(data.get());
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    std::size_t matches = 0;
    for (auto _ : state) {
        matches = 0;
        PCRE2_SIZE start = 0;
        // Each search starts where the last match ended: a match over bytes 0 to 20 sets bounds[1]
        // to 21, and the next search starts there. This needs matches that are never empty, as
        // start would otherwise stand still. A negative result, no match or an error, ends the
        // pass.
        while (pcre2_jit_match(code.get(), subject, text.size(), start, 0, data.get(), nullptr) >= 0) {
            ++matches;
            start = bounds[1];
        }
        benchmark::DoNotOptimize(matches);
    }
    set_bytes(state, text);
    state.counters["matches"] = static_cast<double>(matches);
}

// The matcher as the walk runs it, over a text shared with it once.
void pcre2_extraction(benchmark::State& state, Text which)
{
    const SharedText text = share(text_of(which));
    Pcre2Matcher matcher;
    matcher.set_pattern(link_pattern);
    matcher.set_global(true);
    std::size_t matches = 0;
    for (auto _ : state) {
        // One matcher serves all rounds; each round's match list is made and released inside the
        // measured time.
        const MatchList found = matcher.execute(text);
        matches = found.size();
        benchmark::DoNotOptimize(matches);
    }
    set_bytes(state, *text);
    state.counters["matches"] = static_cast<double>(matches);
}

void std_regex_extraction(benchmark::State& state, Text which)
{
    const std::string& text = text_of(which);
    const std::regex pattern{std::string(link_pattern)};
    std::size_t matches = 0;
    for (auto _ : state) {
        std::vector<std::string> found;
        // A default-made iterator marks the end. Each match is copied into found, which starts
        // empty each round, so its growth and release are timed too.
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
    // Set before the loop, so the loop makes no rounds and the report shows this message in place
    // of a time.
    state.SkipWithError("not run: std::regex recurses once per character of the [^>]* run and crashes");
    for (auto _ : state) {
    }
}

} // namespace

BENCHMARK(memchr_memory_bound)->Unit(benchmark::kMillisecond);

// Benchmarks run in the order they are registered, so each text's memchr baseline comes first and
// the engines follow it.
BENCHMARK_CAPTURE(memchr_scan, typical_200KiB, Text::typical_200KiB);
BENCHMARK_CAPTURE(pcre2_jit_match_alone, typical_200KiB, Text::typical_200KiB);
BENCHMARK_CAPTURE(pcre2_extraction, typical_200KiB, Text::typical_200KiB);
BENCHMARK_CAPTURE(std_regex_extraction, typical_200KiB, Text::typical_200KiB);

BENCHMARK_CAPTURE(memchr_scan, lines_10MiB, Text::lines_10MiB);
BENCHMARK_CAPTURE(pcre2_jit_match_alone, lines_10MiB, Text::lines_10MiB);
BENCHMARK_CAPTURE(pcre2_extraction, lines_10MiB, Text::lines_10MiB);
BENCHMARK_CAPTURE(std_regex_extraction, lines_10MiB, Text::lines_10MiB);

BENCHMARK_CAPTURE(memchr_scan, one_line_10MiB, Text::one_line_10MiB);
BENCHMARK_CAPTURE(pcre2_jit_match_alone, one_line_10MiB, Text::one_line_10MiB);
BENCHMARK_CAPTURE(pcre2_extraction, one_line_10MiB, Text::one_line_10MiB);
BENCHMARK_CAPTURE(std_regex_extraction, one_line_10MiB, Text::one_line_10MiB);

BENCHMARK_CAPTURE(memchr_scan, back_to_back_50000, Text::back_to_back_50000);
BENCHMARK_CAPTURE(pcre2_jit_match_alone, back_to_back_50000, Text::back_to_back_50000);
BENCHMARK_CAPTURE(pcre2_extraction, back_to_back_50000, Text::back_to_back_50000);
BENCHMARK_CAPTURE(std_regex_extraction, back_to_back_50000, Text::back_to_back_50000);

// Twice, at two sizes: the same speed at both is what linear means.
BENCHMARK_CAPTURE(memchr_scan, unclosed_10MiB, Text::unclosed_10MiB);
BENCHMARK_CAPTURE(pcre2_jit_match_alone, unclosed_10MiB, Text::unclosed_10MiB);
BENCHMARK_CAPTURE(pcre2_extraction, unclosed_10MiB, Text::unclosed_10MiB);
BENCHMARK_CAPTURE(std_regex_skipped, unclosed_10MiB, Text::unclosed_10MiB);
// A linear scan takes three times as long for 30 MiB as for 10 and so shows the same rate; a
// quadratic one would take nine times as long, at a third of the rate.
BENCHMARK_CAPTURE(memchr_scan, unclosed_30MiB, Text::unclosed_30MiB);
BENCHMARK_CAPTURE(pcre2_jit_match_alone, unclosed_30MiB, Text::unclosed_30MiB);
BENCHMARK_CAPTURE(pcre2_extraction, unclosed_30MiB, Text::unclosed_30MiB);

} // namespace wendaro::bench
