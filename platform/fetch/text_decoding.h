// Turns a fetched body into the text that the window's text box takes.
#pragma once

#include <string>
#include <string_view>

namespace wendaro {

// Valid UTF-8 from a body in any of the web's common encodings, chosen as a
// browser chooses it: a byte-order mark, else the charset of the Content-Type
// header, else a <meta> charset in the first 1024 bytes, else UTF-8 when the
// body is valid UTF-8, else windows-1252. An unknown label counts as absent.
// Bytes that do not decode, and NUL, become U+FFFD.
std::string decode_body(std::string body, std::string_view content_type);

} // namespace wendaro
