// Whether a text is valid UTF-8 in the strict sense that the text widgets
// take: no overlong forms, no surrogates, nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <string_view>

namespace wendaro::testing {

struct Utf8Lead {
    std::size_t length;
    unsigned char lowest_second;
    unsigned char highest_second;
};

// The sequence a lead byte opens; length 0 for a byte that opens none.
constexpr Utf8Lead utf8_lead(unsigned char lead)
{
    if (lead < 0x80) return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
    if (lead == 0xE0) return {3, 0xA0, 0xBF};
    if (lead == 0xED) return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
    if (lead == 0xF0) return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
    if (lead == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

constexpr bool is_valid_utf8(std::string_view text)
{
    const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    std::size_t i = 0;
    while (i < text.size()) {
        const Utf8Lead lead = utf8_lead(at(i));
        if (lead.length == 0 || lead.length > text.size() - i) return false;
        if (lead.length > 1 && (at(i + 1) < lead.lowest_second || at(i + 1) > lead.highest_second)) return false;
        for (std::size_t k = 2; k < lead.length; ++k)
            if ((at(i + k) & 0xC0) != 0x80) return false;
        i += lead.length;
    }
    return true;
}

} // namespace wendaro::testing
