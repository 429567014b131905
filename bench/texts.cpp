/*
 * Builds the benchmark texts on demand and keeps them. text_of looks a case up in its map and
 * calls make only on a miss, so the cost of building a text falls on whoever asks for it first.
 */
#include "bench/texts.h"

#include "bench/corpus.h"

#include <map>

namespace wendaro::bench {
namespace {

std::string make(Text which)
{
    switch (which) {
    case Text::typical_200KiB:
        return page_of_lines(200 * KiB);
    case Text::lines_2MiB:
        return page_of_lines(2 * MiB);
    case Text::lines_10MiB:
        return page_of_lines(10 * MiB);
    case Text::one_line_10MiB:
        return page_on_one_line(10 * MiB);
    case Text::back_to_back_50000:
        return back_to_back_anchors(50'000);
    case Text::unclosed_10MiB:
        return unclosed_anchor(10 * MiB);
    case Text::unclosed_30MiB:
        return unclosed_anchor(30 * MiB);
    case Text::many_scripts_10MiB:
        return page_in_many_scripts(10 * MiB);
    case Text::windows_1252_10MiB:
        return page_in_windows_1252(10 * MiB);
    }
    return {};
}

} // namespace

const std::string& text_of(Text which)
{
    static std::map<Text, std::string> made;
    const auto found = made.find(which);
    if (found != made.end()) return found->second;
    // A std::map does not move its nodes, so references handed out earlier stay good when other
    // texts are added.
    return made.emplace(which, make(which)).first->second;
}

} // namespace wendaro::bench
