// Page bodies that the tests serve, built in one place.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro::testing {

using Entries = std::vector<std::string>;

// A page whose anchors quote the addresses as the walk takes them, one a line.
std::string anchors(const Entries& addresses);
// prefix0, prefix1, ... prefix(count - 1).
Entries numbered(std::string_view prefix, int count);
// unit, count times over.
std::string repeated(std::string_view unit, std::size_t count);
// A gzip stream that inflates to text repeated that many times, made without
// holding the whole: a megabyte of zeros 1,024 times is a gzip bomb.
std::string gzip(std::string_view text, std::size_t times = 1);
// The text in UTF-16, little-endian, after its byte-order mark.
std::string utf16le_with_bom(std::string_view utf8);

} // namespace wendaro::testing
