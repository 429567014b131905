#include "bench/served_pages.h"

#include <utility>

namespace wendaro::bench {

void serve_every_path(testing::LoopbackSite& site, std::function<std::string(std::string_view path)> make_page)
{
    site.fallback([make_page = std::move(make_page)](const httplib::Request& request, httplib::Response& response) {
        response.set_content(make_page(request.path), uncompressed_html);
    });
}

} // namespace wendaro::bench
