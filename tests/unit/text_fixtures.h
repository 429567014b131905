// What the page-source tests share: advances that make every position
// easy to reckon, and the character boundaries of a buffer.
#pragma once

#include "app/page_source/text_buffer.h"
#include "app/page_source/text_geometry.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace wendaro::testing {

// Every ASCII character is 10 units wide but 'z', which stands for one
// without width (a zero-width space); others are 25; tabs stop every 80.
class FixedAdvances final : public Advances {
public:
    std::int32_t advance(char32_t character) const override
    {
        if (character == 'z') return 0;
        return character < 0x80 ? 10 : 25;
    }
    std::int32_t tab_width() const override { return 80; }
};

// The character boundary at or before a random offset: not inside a
// multi-byte character, nor between CR and LF.
inline std::size_t boundary_before(const TextBuffer& buffer, std::size_t offset)
{
    const std::string& text = buffer.text();
    while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
        --offset;
    if (offset > 0 && offset < text.size() && text[offset] == '\n' && text[offset - 1] == '\r') --offset;
    return offset;
}

} // namespace wendaro::testing
