#include "walk/utf8.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define WENDARO_UTF8_SSSE3 1
#include <tmmintrin.h>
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
// more, or 0 when it is ill-formed or cut off. The scan's inner step: twice
// as fast as next_utf8_sequence, which also measures an ill-formed one.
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

// One multi-byte sequence at a time, plain ASCII in runs.
std::size_t narrow_clean_length(const unsigned char* bytes, std::size_t size)
{
    std::size_t at = 0;
    while (at < size) {
        const std::size_t length =
            bytes[at] < 0x80 ? plain_ascii_run(bytes + at, size - at) : multibyte_length(bytes + at, size - at);
        if (length == 0) break;
        at += length;
    }
    return at;
}

// The first byte of the sequence that crosses `at`, or `at` when none
// does, in text that is well formed before it.
std::size_t boundary_at_or_before(const unsigned char* bytes, std::size_t at)
{
    std::size_t lead = at;
    for (int back = 0; back < 4 && lead > 0 && (back == 0 || is_continuation(bytes[lead])); ++back)
        --lead;
    if (lead == at || bytes[lead] < 0xC0) return at;
    const std::size_t length = bytes[lead] >= 0xF0 ? 4 : bytes[lead] >= 0xE0 ? 3 : 2;
    return lead + length > at ? lead : at;
}

#if WENDARO_UTF8_SSSE3
// Sixteen bytes at a time, each checked against the one, two and three
// before it with nibble tables, after Keiser and Lemire, "Validating UTF-8
// in less than one instruction per byte" (2021). Each table gives the
// faults that a nibble allows; a byte pair is wrong where all three agree.
namespace wide {

constexpr char too_short = 1 << 0;  // a lead, then no continuation
constexpr char too_long = 1 << 1;   // ASCII, then a continuation
constexpr char overlong_3 = 1 << 2; // E0 80..9F
constexpr char too_large = 1 << 3;  // F4 90..BF, F5 and up
constexpr char surrogate = 1 << 4;  // ED A0..BF
constexpr char overlong_2 = 1 << 5; // C0, C1
constexpr char too_large_1000 = 1 << 6;
constexpr char overlong_4 = 1 << 6; // F0 80..8F
constexpr char two_continuations = static_cast<char>(1 << 7);
constexpr char carry = too_short | too_long | two_continuations;

__attribute__((target("ssse3"))) __m128i high_nibbles(__m128i bytes)
{
    return _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(0x0F));
}

__attribute__((target("ssse3"))) __m128i pair_faults(__m128i block, __m128i one_before)
{
    const __m128i first_high =
        _mm_setr_epi8(too_long, too_long, too_long, too_long, too_long, too_long, too_long, too_long, two_continuations,
                      two_continuations, two_continuations, two_continuations, too_short | overlong_2, too_short,
                      too_short | overlong_3 | surrogate, too_short | too_large | too_large_1000 | overlong_4);
    constexpr char large = carry | too_large | too_large_1000;
    const __m128i first_low =
        _mm_setr_epi8(carry | overlong_3 | overlong_2 | overlong_4, carry | overlong_2, carry, carry, carry | too_large,
                      large, large, large, large, large, large, large, large, large | surrogate, large, large);
    constexpr char continuation = too_long | overlong_2 | two_continuations;
    const __m128i second_high =
        _mm_setr_epi8(too_short, too_short, too_short, too_short, too_short, too_short, too_short, too_short,
                      continuation | overlong_3 | too_large_1000 | overlong_4, continuation | overlong_3 | too_large,
                      continuation | surrogate | too_large, continuation | surrogate | too_large, too_short, too_short,
                      too_short, too_short);
    const __m128i low_nibbles = _mm_and_si128(one_before, _mm_set1_epi8(0x0F));
    return _mm_and_si128(
        _mm_and_si128(_mm_shuffle_epi8(first_high, high_nibbles(one_before)), _mm_shuffle_epi8(first_low, low_nibbles)),
        _mm_shuffle_epi8(second_high, high_nibbles(block)));
}

// The faults of a block, given the block before it.
__attribute__((target("ssse3"))) __m128i faults(__m128i block, __m128i before)
{
    const __m128i pairs = pair_faults(block, _mm_alignr_epi8(block, before, 15));
    // A third or fourth byte must be a continuation, which the pair check
    // counts as two continuations in a row.
    const __m128i third = _mm_subs_epu8(_mm_alignr_epi8(block, before, 14), _mm_set1_epi8(0xE0 - 0x80));
    const __m128i fourth =
        _mm_subs_epu8(_mm_alignr_epi8(block, before, 13), _mm_set1_epi8(static_cast<char>(0xF0 - 0x80)));
    const __m128i must_continue = _mm_and_si128(_mm_or_si128(third, fourth), _mm_set1_epi8(two_continuations));
    return _mm_xor_si128(must_continue, pairs);
}

// Non-zero where the block ends inside a sequence.
__attribute__((target("ssse3"))) __m128i open_at_end(__m128i block)
{
    const __m128i most = _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, static_cast<char>(0xF0 - 1),
                                       static_cast<char>(0xE0 - 1), static_cast<char>(0xC0 - 1));
    return _mm_subs_epu8(block, most);
}

__attribute__((target("ssse3"))) bool any_set(__m128i bits)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi8(bits, _mm_setzero_si128())) != 0xFFFF;
}

// A prefix found clean 64 bytes at a time, ending where a sequence begins;
// the narrow scan takes over there, at a fault, a NUL or the last bytes.
__attribute__((target("ssse3"))) std::size_t clean_prefix(const unsigned char* bytes, std::size_t size)
{
    __m128i before = _mm_setzero_si128();
    __m128i left_open = _mm_setzero_si128();
    std::size_t at = 0;
    for (; at + 64 <= size; at += 64) {
        const auto* const chunk = reinterpret_cast<const __m128i*>(bytes + at);
        const __m128i blocks[4] = {_mm_loadu_si128(chunk), _mm_loadu_si128(chunk + 1), _mm_loadu_si128(chunk + 2),
                                   _mm_loadu_si128(chunk + 3)};
        const __m128i least = _mm_min_epu8(_mm_min_epu8(blocks[0], blocks[1]), _mm_min_epu8(blocks[2], blocks[3]));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(least, _mm_setzero_si128())) != 0) break;
        const __m128i high = _mm_or_si128(_mm_or_si128(blocks[0], blocks[1]), _mm_or_si128(blocks[2], blocks[3]));
        // Plain ASCII cannot go on a sequence that the chunk before left open.
        __m128i fault = left_open;
        if (_mm_movemask_epi8(high) != 0) {
            fault = _mm_setzero_si128();
            for (const __m128i& block : blocks) {
                fault = _mm_or_si128(fault, faults(block, before));
                before = block;
            }
        }
        before = blocks[3];
        left_open = open_at_end(blocks[3]);
        if (any_set(fault)) break;
    }
    return boundary_at_or_before(bytes, at);
}

} // namespace wide
#endif

// Where the processor offers SSSE3, the wide scan takes all but the end.
std::size_t wide_clean_prefix(const unsigned char* bytes, std::size_t size)
{
#if WENDARO_UTF8_SSSE3
    static const bool has_ssse3 = __builtin_cpu_supports("ssse3");
    if (has_ssse3) return wide::clean_prefix(bytes, size);
#endif
    (void)bytes;
    (void)size;
    return 0;
}

} // namespace

std::size_t clean_utf8_length(std::string_view text)
{
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t prefix = wide_clean_prefix(bytes, text.size());
    return prefix + narrow_clean_length(bytes + prefix, text.size() - prefix);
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
