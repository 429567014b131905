// A site on 127.0.0.1, or another loopback address, in the test's own
// process: pages at paths, over http, or over https with a certificate of
// its own making that nobody trusts; every request is logged with the user
// agent that made it.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace wendaro::testing {

class LoopbackSite {
public:
    enum class Scheme { http, https };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    struct Request {
        std::string path;
        std::string user_agent;
        // WebKit names itself in its user agent; the transfer sends none.
        bool by_browser() const { return user_agent.find("AppleWebKit") != std::string::npos; }
        bool operator==(const Request&) const = default;
    };

    explicit LoopbackSite(Scheme scheme = Scheme::http, std::string host = "127.0.0.1");
    ~LoopbackSite();
    LoopbackSite(const LoopbackSite&) = delete;
    LoopbackSite& operator=(const LoopbackSite&) = delete;

    // The scheme, "://", the host, ":" and the port, then path.
    std::string address(std::string_view path) const;

    // Routes may be added while the site serves. A path without one is
    // answered by the fallback, or else with 404 and no body.
    void route(const std::string& path, Handler handler);
    void fallback(Handler handler);
    void page(const std::string& path, std::string body, std::string content_type = "text/html; charset=utf-8");
    // Bytes sent as an attachment, which a browser would download.
    void attachment(const std::string& path);
    // A page that answers only when the site closes: a load that never ends.
    void endless(const std::string& path);
    // A page that the browser gets at once and the transfer never: a fetch
    // that never ends.
    void endless_to_transfer(const std::string& path, std::string body);
    // A resource that answers once release is called, or the site closes.
    void held(const std::string& path);
    void release();
    // A refusal that asks for a user name and password, with a body.
    void basic_authentication(const std::string& path, std::string body);

    std::vector<Request> requests() const;
    bool requested(std::string_view path, bool by_browser) const;
    // How many times the transfer, not the browser, asked for path.
    int fetches_of(std::string_view path) const;

private:
    int count(std::string_view path, bool by_browser) const;
    void log(const httplib::Request& request);
    void answer(const httplib::Request& request, httplib::Response& response) const;

    Scheme m_scheme;
    std::string m_host;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::map<std::string, Handler, std::less<>> m_routes;
    Handler m_fallback;
    std::vector<Request> m_requests;
    std::condition_variable m_closing;
    bool m_closed = false;
    bool m_released = false;
};

} // namespace wendaro::testing
