#include "walk/utf8.h"

#include <cstdint>
#include <cstring>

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

// The length of the leading run of ASCII other than NUL, taken eight bytes at
// a time: most of a page is such a run.
std::size_t plain_ascii_length(std::string_view text)
{
    constexpr std::uint64_t high_bits = 0x8080808080808080;
    constexpr std::uint64_t low_bits = 0x0101010101010101;
    std::size_t length = 0;
    for (; length + sizeof(std::uint64_t) <= text.size(); length += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + length, sizeof word);
        const bool has_zero = ((word - low_bits) & ~word & high_bits) != 0;
        if ((word & high_bits) != 0 || has_zero) break;
    }
    while (length < text.size() && static_cast<unsigned char>(text[length] - 1) < 0x7F)
        ++length;
    return length;
}

} // namespace

bool is_valid_utf8(std::string_view text)
{
    while (!text.empty()) {
        text.remove_prefix(plain_ascii_length(text));
        if (text.empty()) break;
        const Utf8Sequence sequence = next_utf8_sequence(text);
        if (!sequence.valid) return false;
        text.remove_prefix(sequence.length);
    }
    return true;
}

std::string make_valid_utf8(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    // Valid bytes are copied a run at a time, up to the next replacement.
    std::size_t copied = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        at += plain_ascii_length(text.substr(at));
        if (at == text.size()) break;
        const Utf8Sequence sequence = next_utf8_sequence(text.substr(at));
        if (!sequence.valid || text[at] == '\0') {
            result.append(text.substr(copied, at - copied));
            result.append(replacement);
            copied = at + sequence.length;
        }
        at += sequence.length;
    }
    result.append(text.substr(copied));
    return result;
}

} // namespace wendaro
