// The benchmark texts by case, each made once per process.
#pragma once

#include <string>

namespace wendaro::bench {

enum class Text {
    typical_200KiB,
    lines_2MiB,
    lines_10MiB,
    one_line_10MiB,
    back_to_back_50000,
    unclosed_10MiB,
    unclosed_30MiB,
    many_scripts_10MiB,
    windows_1252_10MiB,
};

const std::string& text_of(Text which);

} // namespace wendaro::bench
