// The benchmarks' pages on the tests' loopback site, sent as they are.
#pragma once

#include "tests/support/loopback_site.h"

#include <functional>
#include <string>
#include <string_view>

namespace wendaro::bench {

// Answers every path of the site with the page that make_page gives for it.
void serve_every_path(testing::LoopbackSite& site, std::function<std::string(std::string_view path)> make_page);

} // namespace wendaro::bench
