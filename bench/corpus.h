// Page texts for the benchmarks, generated the same on every run so that
// runs compare.
#pragma once

#include <cstddef>
#include <string>

namespace wendaro::bench {

inline constexpr std::size_t KiB = 1024;
inline constexpr std::size_t MiB = 1024 * KiB;

// Text and markup in lines, with an anchor in one of many forms (matching
// and not) about every 400 bytes, as a typical page holds them.
std::string page_of_lines(std::size_t size);

// The same page with its prose in many scripts, in UTF-8; about `size` bytes.
std::string page_in_many_scripts(std::size_t size);

// The same page in Western European words as windows-1252 writes them;
// about `size` bytes.
std::string page_in_windows_1252(std::size_t size);

// The same page with every line break made a space: minified markup.
std::string page_on_one_line(std::size_t size);

// Nothing but anchors, each a match, one after the other.
std::string back_to_back_anchors(std::size_t count);

// An anchor opened at the start whose tag never closes: the rest is text
// without a single '>'.
std::string unclosed_anchor(std::size_t size);

// Paragraphs of text and markup without a single anchor.
std::string text_without_links(std::size_t size);

} // namespace wendaro::bench
