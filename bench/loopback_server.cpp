#include "bench/loopback_server.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace wendaro::bench {
namespace {

// cpp-httplib compresses the types it finds in lower case, with brotli at its
// slowest quality, which would measure the server. Media types ignore case.
constexpr const char* identity_type = "Text/html; charset=utf-8";

} // namespace

struct LoopbackServer::Running {
    httplib::Server server;
    int port = 0;
    std::thread thread;
};

LoopbackServer::LoopbackServer(PageMaker make_page) : m_running(std::make_unique<Running>())
{
    httplib::Server& server = m_running->server;
    // Both clients measured keep their connection for all their requests, and
    // no answer waits on Nagle's algorithm for the client's delayed ACK.
    server.set_keep_alive_max_count(100'000);
    server.set_tcp_nodelay(true);
    m_running->port = server.bind_to_any_port("127.0.0.1");
    if (m_running->port < 0) throw std::runtime_error("bench: no free port on 127.0.0.1");
    server.Get(".*", [make_page = std::move(make_page), origin = origin()](const httplib::Request& request,
                                                                           httplib::Response& response) {
        response.set_content(make_page(origin, request.path), identity_type);
    });
    m_running->thread = std::thread([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackServer::~LoopbackServer()
{
    m_running->server.stop();
    m_running->thread.join();
}

std::string LoopbackServer::origin() const
{
    return "http://127.0.0.1:" + std::to_string(m_running->port);
}

} // namespace wendaro::bench
