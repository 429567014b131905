// A document the browser completed, and the page it belongs to.
#pragma once

#include <cstdint>
#include <string>

namespace wendaro {

// The pages the browser goes to, numbered in turn: each navigation, the
// program's or a page's own, goes to the next. A completion carries the
// number of the page it belongs to.
using PageNumber = std::uint64_t;

struct Completion {
    std::string URL;
    PageNumber page;
};

} // namespace wendaro
