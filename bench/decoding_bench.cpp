// Fetched bodies made into text, beside what iconv alone makes of the same
// bytes (into room made beforehand) and beside a plain validity loop that
// reads one byte at a time.
#include "bench/texts.h"
#include "platform/fetch/text_decoding.h"

#include <benchmark/benchmark.h>
#include <iconv.h>

#include <memory>
#include <string>
#include <string_view>

namespace wendaro::bench {
namespace {

void set_bytes(benchmark::State& state, const std::string& text)
{
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// A clean body comes back as the very string that went in, so the loop
// measures the decoding alone.
void decode_unlabelled(benchmark::State& state, Text which)
{
    std::string body = text_of(which);
    for (auto _ : state) {
        body = decode_body(std::move(body), "text/html");
        benchmark::DoNotOptimize(body.data());
    }
    if (body != text_of(which)) state.SkipWithError("the clean body changed");
    set_bytes(state, text_of(which));
}

// A body that becomes another text: each decoding gets a fresh copy, made
// outside the measured time.
void decode_labelled(benchmark::State& state, Text which, const char* content_type)
{
    const std::string& bytes = text_of(which);
    for (auto _ : state) {
        state.PauseTiming();
        std::string body = bytes;
        state.ResumeTiming();
        const std::string text = decode_body(std::move(body), content_type);
        benchmark::DoNotOptimize(text.data());
    }
    set_bytes(state, bytes);
}

struct IconvCloser {
    void operator()(void* descriptor) const { iconv_close(static_cast<iconv_t>(descriptor)); }
};

// iconv over the whole body in one call, into room that it never outgrows.
void iconv_alone(benchmark::State& state, Text which, const char* encoding)
{
    const std::string& bytes = text_of(which);
    const std::unique_ptr<void, IconvCloser> descriptor(iconv_open("UTF-8", encoding));
    std::string room(bytes.size() * 3, '\0');
    for (auto _ : state) {
        char* input = const_cast<char*>(bytes.data());
        std::size_t left = bytes.size();
        char* output = room.data();
        std::size_t space = room.size();
        iconv(static_cast<iconv_t>(descriptor.get()), nullptr, nullptr, nullptr, nullptr);
        if (iconv(static_cast<iconv_t>(descriptor.get()), &input, &left, &output, &space) ==
            static_cast<std::size_t>(-1))
            state.SkipWithError("iconv stopped");
        benchmark::DoNotOptimize(output);
    }
    set_bytes(state, bytes);
}

// Well-formed UTF-8, the way a first attempt checks it: byte by byte.
bool plainly_valid(std::string_view text)
{
    const auto at = [text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = at(i);
        std::size_t length = 1;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0x80) {
            if (lead >= 0xC2 && lead <= 0xDF) {
                length = 2;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                length = 3;
                low = lead == 0xE0 ? 0xA0 : 0x80;
                high = lead == 0xED ? 0x9F : 0xBF;
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                length = 4;
                low = lead == 0xF0 ? 0x90 : 0x80;
                high = lead == 0xF4 ? 0x8F : 0xBF;
            } else {
                return false;
            }
            if (text.size() - i < length || at(i + 1) < low || at(i + 1) > high) return false;
            for (std::size_t k = 2; k < length; ++k)
                if ((at(i + k) & 0xC0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

void plain_validity_loop(benchmark::State& state, Text which)
{
    const std::string& text = text_of(which);
    bool valid = false;
    for (auto _ : state) {
        valid = plainly_valid(text);
        benchmark::DoNotOptimize(valid);
    }
    if (!valid) state.SkipWithError("the text is not valid UTF-8");
    set_bytes(state, text);
}

} // namespace

BENCHMARK_CAPTURE(decode_unlabelled, lines_10MiB, Text::lines_10MiB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(iconv_alone, lines_10MiB, Text::lines_10MiB, "UTF-8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plain_validity_loop, lines_10MiB, Text::lines_10MiB)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(decode_unlabelled, many_scripts_10MiB, Text::many_scripts_10MiB)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(iconv_alone, many_scripts_10MiB, Text::many_scripts_10MiB, "UTF-8")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plain_validity_loop, many_scripts_10MiB, Text::many_scripts_10MiB)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(decode_labelled, windows_1252_10MiB, Text::windows_1252_10MiB, "text/html; charset=windows-1252")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(iconv_alone, windows_1252_10MiB, Text::windows_1252_10MiB, "WINDOWS-1252")
    ->Unit(benchmark::kMillisecond);

} // namespace wendaro::bench
