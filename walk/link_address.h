// Cutting an address out of a matched anchor tag, with 1-based positions.
#pragma once

#include <cstdint>
#include <string_view>

namespace wendaro {

// The 1-based position of the first double quote at or after from, 0 when
// there is none.
std::int32_t position_of_quote(std::string_view text, std::int32_t from);

// The end - start characters from the 1-based start, a view into text; a
// negative count fails.
std::string_view text_between(std::string_view text, std::int32_t start, std::int32_t end);

} // namespace wendaro
