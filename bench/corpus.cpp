#include "bench/corpus.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace wendaro::bench {
namespace {

constexpr std::array<std::string_view, 16> words = {
    "the",    "walk",   "random", "page", "links", "of",  "and",     "destination",
    "source", "window", "list",   "a",    "to",    "web", "history", "journey",
};

// A fixed linear congruential sequence: the same text on every run.
class Sequence {
public:
    std::uint32_t next()
    {
        m_state = m_state * 1664525U + 1013904223U;
        return m_state >> 8;
    }

private:
    std::uint32_t m_state = 12345;
};

void append_prose(std::string& out, Sequence& sequence, std::size_t length)
{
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

void append_block(std::string& out, Sequence& sequence, std::uint32_t n)
{
    out += "<div class=\"row\"><p>";
    append_prose(out, sequence, 90);
    out += "</p>\n<span>";
    append_prose(out, sequence, 70);
    append_anchor(out, n);
    append_prose(out, sequence, 60);
    out += "</span>\n<img src=\"/img/" + std::to_string(n) + ".png\" alt=\"\">";
    append_prose(out, sequence, 50);
    out += "</div>\n";
}

} // namespace

std::string page_of_lines(std::size_t size)
{
    std::string page = "<!DOCTYPE html>\n<html><head><title>A page</title></head><body>\n";
    page.reserve(size + 1024);
    Sequence sequence;
    for (std::uint32_t n = 0; page.size() < size; ++n)
        append_block(page, sequence, n);
    page.resize(size);
    return page;
}

std::string page_on_one_line(std::size_t size)
{
    std::string page = page_of_lines(size);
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
        text += "<b class=\"x\" \n";
    }
    text.resize(size);
    return text;
}

std::string text_without_links(std::size_t size)
{
    std::string text;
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
