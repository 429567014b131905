#include "bench/served_pages.h"

#include <utility>

namespace wendaro::bench {
namespace {

// cpp-httplib compresses the types it finds in lower case, with brotli at its
// slowest quality, which would measure the server. Media types ignore case.
constexpr const char* identity_type = "Text/html; charset=utf-8";

} // namespace

void serve_every_path(testing::LoopbackSite& site, std::function<std::string(std::string_view path)> make_page)
{
    site.fallback([make_page = std::move(make_page)](const httplib::Request& request, httplib::Response& response) {
        response.set_content(make_page(request.path), identity_type);
    });
}

} // namespace wendaro::bench
