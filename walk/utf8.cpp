#include "walk/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wendaro {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The length of the UTF-8 sequence at the start of text, and whether it is
// well formed; an ill-formed one is as long as its maximal valid prefix, so
// that each such prefix becomes one U+FFFD.
struct Utf8Sequence {
    std::size_t length;
    bool valid;
};

Utf8Sequence next_utf8_sequence(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) return {1, true};
    std::size_t trailing = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false};
    }
    for (std::size_t i = 1; i <= trailing; ++i) {
        if (i >= text.size()) return {i, false};
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < low || byte > high) return {i, false};
        low = 0x80;
        high = 0xBF;
    }
    return {trailing + 1, true};
}

bool is_plain_ascii(unsigned char byte)
{
    return byte - 1U < 0x7FU;
}

// How many bytes from the start are ASCII other than NUL. Most of a page is
// such a run: it is taken 64 bytes at a time, then 16, where SSE2 is there
// (always on x86-64), else eight at a time in a machine word.
std::size_t plain_ascii_run(const unsigned char* bytes, std::size_t size)
{
    std::size_t run = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const auto load = [bytes](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)); };
    for (; run + 64 <= size; run += 64) {
        const __m128i a = load(run), b = load(run + 16), c = load(run + 32), d = load(run + 48);
        const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
        const __m128i least = _mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d));
        if ((_mm_movemask_epi8(any) | _mm_movemask_epi8(_mm_cmpeq_epi8(least, zero))) != 0) break;
    }
    for (; run + 16 <= size; run += 16) {
        const __m128i block = load(run);
        const int stops = _mm_movemask_epi8(block) | _mm_movemask_epi8(_mm_cmpeq_epi8(block, zero));
        if (stops != 0) return run + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(stops)));
    }
#else
    constexpr std::uint64_t high_bits = 0x8080808080808080;
    constexpr std::uint64_t low_bits = 0x0101010101010101;
    for (; run + sizeof(std::uint64_t) <= size; run += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + run, sizeof word);
        const bool has_zero = ((word - low_bits) & ~word & high_bits) != 0;
        if ((word & high_bits) != 0 || has_zero) break;
    }
#endif
    while (run < size && is_plain_ascii(bytes[run]))
        ++run;
    return run;
}

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence that opens with a byte of 0x80 or
// more, or 0 when it is ill-formed or cut off.
std::size_t multibyte_length(const unsigned char* bytes, std::size_t size)
{
    const unsigned char lead = bytes[0];
    if (lead < 0xC2) return 0;
    if (lead < 0xE0) return size >= 2 && is_continuation(bytes[1]) ? 2 : 0;
    // No overlong forms, no surrogates, nothing past U+10FFFF: the second
    // byte's range depends on the lead.
    const unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    const bool second_fits = size >= 2 && bytes[1] >= low && bytes[1] <= high;
    if (lead < 0xF0) return second_fits && size >= 3 && is_continuation(bytes[2]) ? 3 : 0;
    if (lead > 0xF4) return 0;
    return second_fits && size >= 4 && is_continuation(bytes[2]) && is_continuation(bytes[3]) ? 4 : 0;
}

} // namespace

std::size_t clean_utf8_length(std::string_view text)
{
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length =
            bytes[at] < 0x80 ? plain_ascii_run(bytes + at, size - at) : multibyte_length(bytes + at, size - at);
        if (length == 0) break;
        at += length;
    }
    return at;
}

std::size_t plain_ascii_length(std::string_view text)
{
    return plain_ascii_run(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

bool is_valid_utf8(std::string_view text)
{
    while (true) {
        text.remove_prefix(clean_utf8_length(text));
        if (text.empty()) return true;
        if (text[0] != '\0') return false;
        text.remove_prefix(1);
    }
}

std::string make_valid_utf8(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    while (true) {
        const std::size_t clean = clean_utf8_length(text);
        result.append(text.substr(0, clean));
        text.remove_prefix(clean);
        if (text.empty()) return result;
        result.append(replacement);
        text.remove_prefix(text[0] == '\0' ? 1 : next_utf8_sequence(text).length);
    }
}

} // namespace wendaro
