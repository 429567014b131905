// An HTTP server on 127.0.0.1 in the benchmark's own process, on a free
// port, serving pages made by a function of the server's origin and the
// request path.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace wendaro::bench {

using PageMaker = std::function<std::string(std::string_view origin, std::string_view path)>;

class LoopbackServer {
public:
    explicit LoopbackServer(PageMaker make_page);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // "http://127.0.0.1:port", with no slash at the end.
    std::string origin() const;

private:
    struct Running;
    std::unique_ptr<Running> m_running;
};

} // namespace wendaro::bench
