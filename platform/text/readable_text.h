// What a control shows of a text: no more than a person can read. GTK lays
// out and draws a label's or an entry's whole text, the part beyond its
// edge too: 2 MB of it took gigabytes and stopped the window drawing, and
// four thousand characters of joined emoji or Devanagari in a few rows took
// a frame of 100 ms. The text itself stays whole where it is kept.
#pragma once

#include <cstddef>
#include <string_view>

namespace wendaro {

// Far more than a row or the start address box shows at once.
inline constexpr std::size_t readable_characters = 1000;
// Unicode's own bound on a run of marks, in its stream-safe text format;
// Pango lays a run out as one cluster, however long.
inline constexpr std::size_t readable_marks = 30;

// The start of a text, up to its first character past either bound: the
// readable_characters-th, or a mark that makes a run longer than
// readable_marks. A byte that is no UTF-8 counts as a character of its own.
// The part is a view of the text: nothing is copied.
std::string_view readable_part(std::string_view text);

} // namespace wendaro
