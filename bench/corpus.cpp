/*
 * Builds HTML texts of a wanted size by drawing words from fixed tables and setting them between
 * tags and anchors. The page generators share one path: page_in_words writes a head, then adds
 * numbered blocks, each with prose, one anchor and an image. The other generators assemble their
 * extreme cases directly. A call that draws words starts its own Sequence from the same seed, so
 * nothing carries over between calls and equal arguments give equal bytes.
 */
#include "bench/corpus.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace wendaro::bench {
namespace {

using Words = std::span<const std::string_view>;

// The order and number of words decide what each draw picks, so a change here changes the
// generated texts. unclosed_anchor also needs every word free of '>'.
constexpr std::array<std::string_view, 16> english = {
    "the",    "walk",   "random", "page", "links", "of",  "and",     "destination",
    "source", "window", "list",   "a",    "to",    "web", "history", "journey",
};

// Words of the scripts a walk meets, in UTF-8, with some English among them.
constexpr std::array<std::string_view, 24> many_scripts = {
    "the",
    "page",
    "\xC3\xBC"
    "ber",
    "caf\xC3\xA9",
    "Stra\xC3\x9F"
    "e",
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
    "\xCE\xBB\xCF\x8C\xCE\xB3\xCE\xBF\xCF\x82",
    "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",
    "\xD1\x81\xD1\x81\xD1\x8B\xD0\xBB\xD0\xBA\xD0\xB0",
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",
    "\xD8\xB5\xD9\x81\xD8\xAD\xD8\xA9",
    "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4\xA6\xE0\xA5\x80",
    "\xE4\xB8\xAD\xE6\x96\x87",
    "\xE7\xBD\x91\xE9\xA1\xB5",
    "\xE9\x93\xBE\xE6\x8E\xA5",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
    "\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8",
    "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",
    "\xF0\x9F\x98\x80",
    "\xF0\x9F\x8C\x8D",
    "walk",
    "link",
    "na\xC3\xAF"
    "ve",
    "\xC3\xA0",
};

// Words of Western European text as windows-1252 writes them.
constexpr std::array<std::string_view, 16> windows_1252_words = {
    "the",
    "page",
    "caf\xE9",
    "na\xEFve",
    "M\xFCller",
    "\x93quoted\x94",
    "\x80uro",
    "gar\xE7on",
    "walk",
    "r\xE9sum\xE9",
    "\xE0",
    "Stra\xDF"
    "e",
    "link",
    "\x96",
    "d\xE9j\xE0",
    "fa\xE7"
    "ade",
};

// A fixed linear congruential sequence: the same text on every run.
class Sequence {
public:
    std::uint32_t next()
    {
        m_state = m_state * 1664525U + 1013904223U;
        // The low bits of such a sequence repeat soonest: the lowest four come round every 16
        // calls, and % 16 would use just those. Dropping eight bits avoids that and leaves a value
        // below 2^24.
        return m_state >> 8;
    }

private:
    std::uint32_t m_state = 12345;
};

void append_prose(std::string& out, Sequence& sequence, std::size_t length, Words words = english)
{
    // Counts from what out already holds. The last word is added whole, so the text may pass
    // length: 90 bytes of English prose become 90 to 101, as "destination" and its space take 12.
    const std::size_t end = out.size() + length;
    while (out.size() < end) {
        out += words[sequence.next() % words.size()];
        out += ' ';
    }
}

// One anchor in each of the forms pages use; the comment says whether the
// link pattern takes it.
void append_anchor(std::string& out, std::uint32_t n)
{
    const std::string id = std::to_string(n);
    // Consecutive numbers go through the ten forms in turn, so ten blocks in a row hold each form
    // once.
    switch (n % 10) {
    case 0:
        out += "<a href=\"http://www.example.test/path/" + id + "\">Home</a>";
        break; // taken
    case 1:
        out += "<a href=\"https://secure.example.test/a/b?x=" + id + "&amp;y=2\" class=\"nav\">Go</a>";
        break;
    case 2:
        out += "<a href=\"/relative/" + id + ".html\">here</a>";
        break; // relative
    case 3:
        out += "<a class=\"ext\" href=\"http://other.test/" + id + "\">x</a>";
        break; // href not first
    case 4:
        out += "<A HREF=\"http://upper.test/" + id + "\">UP</A>";
        break; // upper case
    case 5:
        out += "<a href='http://single.test/" + id + "'>single</a>";
        break; // single quotes
    case 6:
        out += "<a href=\"http://multi.test/" + id + "\"\n   rel=\"nofollow\">m</a>";
        break; // taken
    case 7:
        out += "<a href=\"https://example.test/" + id + "\" target=\"_blank\" rel=\"noopener\">t</a>";
        break;
    case 8:
        out += "<a href=\"http://unclosed.test/" + id + ">u</a>";
        break; // taken, no address
    default:
        out += "<a href=\"#section-" + id + "\">top</a>";
        break; // fragment
    }
}

void append_block(std::string& out, Sequence& sequence, std::uint32_t n, Words words)
{
    out += "<div class=\"row\"><p>";
    append_prose(out, sequence, 90, words);
    out += "</p>\n<span>";
    append_prose(out, sequence, 70, words);
    append_anchor(out, n);
    append_prose(out, sequence, 60, words);
    out += "</span>\n<img src=\"/img/" + std::to_string(n) + ".png\" alt=\"\">";
    append_prose(out, sequence, 50, words);
    out += "</div>\n";
}

// Whole blocks only, so that no character is cut at the end.
std::string page_in_words(std::size_t size, Words words)
{
    std::string page = "<!DOCTYPE html>\n<html><head><title>A page</title></head><body>\n";
    // Room for the last block, which starts below size and may end past it; a block stays well
    // under 1024 bytes.
    page.reserve(size + 1024);
    Sequence sequence;
    for (std::uint32_t n = 0; page.size() < size; ++n)
        append_block(page, sequence, n, words);
    return page;
}

} // namespace

std::string page_of_lines(std::size_t size)
{
    std::string page = page_in_words(size, english);
    // The page is at least size bytes by now, so this only trims. English words and markup are
    // ASCII, so the cut splits no character.
    page.resize(size);
    return page;
}

std::string page_in_many_scripts(std::size_t size)
{
    return page_in_words(size, many_scripts);
}

std::string page_in_windows_1252(std::size_t size)
{
    return page_in_words(size, windows_1252_words);
}

std::string page_on_one_line(std::size_t size)
{
    std::string page = page_of_lines(size);
    // One byte for one byte: the length stays that of page_of_lines, and the line break inside an
    // anchor's tag becomes a space too.
    std::replace(page.begin(), page.end(), '\n', ' ');
    return page;
}

std::string back_to_back_anchors(std::size_t count)
{
    constexpr std::string_view anchor = R"(<a href="http://x.y">)";
    std::string text;
    text.reserve(count * anchor.size());
    for (std::size_t i = 0; i < count; ++i)
        text += anchor;
    return text;
}

std::string unclosed_anchor(std::size_t size)
{
    std::string text = R"(<a href="httpx)";
    text.reserve(size);
    Sequence sequence;
    while (text.size() < size) {
        append_prose(text, sequence, 80);
        // Line breaks and quotes but no '>', so a run of [^>]* begun at the opening anchor goes on
        // to the end of the text.
        text += "<b class=\"x\" \n";
    }
    text.resize(size);
    return text;
}

std::string text_without_links(std::size_t size)
{
    std::string text;
    // A paragraph is at most 219 bytes, 211 of prose and 8 of tags and line break, so the last one
    // fits without another allocation.
    text.reserve(size + 256);
    Sequence sequence;
    while (text.size() < size) {
        text += "<p>";
        append_prose(text, sequence, 200);
        text += "</p>\n";
    }
    return text;
}

} // namespace wendaro::bench
