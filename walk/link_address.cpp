/*
 * Finds double quotes and cuts text by 1-based positions, which leaves 0 free to mean that no
 * quote was found.
 */
#include "walk/link_address.h"

#include <stdexcept>

namespace wendaro {

std::int32_t position_of_quote(std::string_view text, std::int32_t from)
{
    if (from < 1) throw std::out_of_range("link: a search position starts at 1");
    const std::size_t found = text.find('"', static_cast<std::size_t>(from - 1));
    if (found == std::string_view::npos) return 0;
    if (found >= INT32_MAX) throw std::out_of_range("link: a position beyond 32 bits");
    return static_cast<std::int32_t>(found + 1);
}

// In href="/x" the quotes are at 6 and 9, so start 7 and end 9 give /x. An end of 0, from a failed
// search, throws.
std::string_view text_between(std::string_view text, std::int32_t start, std::int32_t end)
{
    if (start < 1) throw std::out_of_range("link: a cut starts at 1");
    if (end < start) throw std::out_of_range("link: no closing quote after the address");
    const auto offset = static_cast<std::size_t>(start - 1);
    if (offset >= text.size()) return {};
    return text.substr(offset, static_cast<std::size_t>(end - start));
}

} // namespace wendaro
