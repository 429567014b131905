// Text that goes into a control is valid UTF-8: the toolkit's widgets take
// nothing else.
#pragma once

#include <string>
#include <string_view>

namespace wendaro {

// Whether text is well-formed UTF-8; NUL counts as well formed.
bool is_valid_utf8(std::string_view text);

// Bytes that are no UTF-8, and NUL, each become U+FFFD (one for every
// maximal ill-formed subsequence, as decoders on the web do); the rest is
// copied unchanged.
std::string make_valid_utf8(std::string_view text);

} // namespace wendaro
