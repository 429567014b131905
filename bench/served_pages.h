// The benchmarks' pages on the tests' loopback site, sent as they are.
#pragma once

#include "tests/support/loopback_site.h"

#include <functional>
#include <string>
#include <string_view>

namespace wendaro::bench {

// cpp-httplib compresses the types it finds in lower case, with brotli at its
// slowest quality, which would measure the server. Media types ignore case.
inline constexpr const char* uncompressed_html = "Text/html; charset=utf-8";

// Answers every path of the site with the page that make_page gives for it.
void serve_every_path(testing::LoopbackSite& site, std::function<std::string(std::string_view path)> make_page);

} // namespace wendaro::bench
