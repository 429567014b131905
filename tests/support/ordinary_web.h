// The ordinary pages of a long walk's loopback web: three hundred pages of
// 50 to 300 KB with their text, 1 to 3 of a hundred pictures, the web's style
// sheet and a little script, each linking to 5 to 10 of the others. The same
// on every run.
#pragma once

#include <functional>
#include <map>
#include <random>
#include <string>
#include <string_view>

namespace wendaro::testing {

struct OrdinaryWeb {
    static constexpr int pages = 300;
    static constexpr int pictures = 100;
    static std::string page_path(int page) { return "/p/" + std::to_string(page) + ".html"; }

    // Each file by its path: the pages, "/img/N.png", "/style.css", "/site.js".
    std::map<std::string, std::string> files;
};

// The pages link to each other by the addresses that page_address gives.
OrdinaryWeb ordinary_web(const std::function<std::string(int page)>& page_address);
// One page as those are made: its title, the style sheet and the script, 5 to
// 10 links by page_address, 1 to 3 of the pictures and 30 to 150 KB of text;
// head and body go in besides, the body's before the text.
std::string ordinary_page(std::string_view title, std::string_view head, std::string_view body,
                          const std::function<std::string(int page)>& page_address, std::mt19937& engine);

} // namespace wendaro::testing
