// Text that goes into a control is valid UTF-8: the toolkit's widgets take
// nothing else.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wendaro {

// The length of the longest prefix of text that is well-formed UTF-8 and
// holds no NUL; it ends on a character boundary. One pass, plain ASCII taken
// sixteen bytes at a time.
std::size_t clean_utf8_length(std::string_view text);

// Whether text is well-formed UTF-8 without NUL: what the widgets take as it is.
inline bool is_clean_utf8(std::string_view text)
{
    return clean_utf8_length(text) == text.size();
}

// The length of the leading run of ASCII other than NUL, taken as wide as
// clean_utf8_length takes it.
std::size_t plain_ascii_length(std::string_view text);

// Whether text is well-formed UTF-8; NUL counts as well formed.
bool is_valid_utf8(std::string_view text);

// Bytes that are no UTF-8, and NUL, each become U+FFFD (one for every
// maximal ill-formed subsequence, as decoders on the web do); the rest is
// copied unchanged.
std::string make_valid_utf8(std::string_view text);

} // namespace wendaro
