// What the fuzz targets check the walk against: a plain scan for the anchors
// the walk takes, written without a regular expression, and a check that
// stops the run where the walk and the scan disagree.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro::fuzzing {

struct PlainLinks {
    std::vector<std::string> matches;
    // The text between the first two quotes of each match that has two.
    std::vector<std::string> addresses;
};

inline bool is_white_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline PlainLinks plain_links(std::string_view text)
{
    constexpr std::string_view opening = "<a href=\"http";
    constexpr std::size_t address_offset = 9;
    PlainLinks links;
    std::size_t from = 0;
    while (true) {
        const std::size_t start = text.find(opening, from);
        const std::size_t after = start + opening.size();
        if (start == std::string_view::npos || after >= text.size()) break;
        if (is_white_space(text[after])) {
            from = start + 1;
            continue;
        }
        // No '>' past this opening means none past any later one either.
        const std::size_t close = text.find('>', after + 1);
        if (close == std::string_view::npos) break;
        const std::string_view match = text.substr(start, close + 1 - start);
        links.matches.emplace_back(match);
        const std::size_t quote = match.find('"', address_offset);
        if (quote != std::string_view::npos)
            links.addresses.emplace_back(match.substr(address_offset, quote - address_offset));
        from = close + 1;
    }
    return links;
}

// A failed check ends the run as a crash, so that libFuzzer keeps the input.
inline void check(bool holds, const char* what)
{
    if (holds) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

} // namespace wendaro::fuzzing
