// A small HTTP server on 127.0.0.1 over raw sockets, so that a test can make
// it misbehave in every way a server on the web can: a thread per
// connection, the handler writes whatever bytes it likes, and each request
// is answered on a connection of its own.
#pragma once

#include "tests/support/loopback_socket.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>

namespace wendaro::testing {

// What a request asks for, read from its head, and whether the browser sent
// it: only the browser sends Fetch Metadata.
struct RequestHead {
    std::string path;
    bool by_browser = false;
};

class Connection {
public:
    Connection(int socket, RequestHead head, const std::atomic<bool>& stopping);

    const std::string& path() const { return m_head.path; }
    bool by_browser() const { return m_head.by_browser; }
    // False when the client has gone or the server stops.
    bool send(std::string_view bytes);
    // Waits, and says whether the client is still there.
    bool linger(std::chrono::milliseconds duration);
    // The connection ends with a reset, not a close, once the handler returns.
    void reset();

private:
    int m_socket;
    RequestHead m_head;
    const std::atomic<bool>& m_stopping;
};

using ConnectionHandler = std::function<void(Connection&)>;

// An answer with a status line, headers (each ending in CRLF) and a body.
void respond(Connection& connection, std::string_view status, std::string_view headers, std::string_view body);

class RawSocketServer {
public:
    explicit RawSocketServer(ConnectionHandler handler);
    ~RawSocketServer();
    RawSocketServer(const RawSocketServer&) = delete;
    RawSocketServer& operator=(const RawSocketServer&) = delete;

    std::string url(std::string_view path) const;

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void accept_connections();
    void serve(int socket, Worker& worker);
    void reap_finished_workers();

    ConnectionHandler m_handler;
    LoopbackSocket m_listener;
    std::atomic<bool> m_stopping{false};
    std::mutex m_mutex;
    std::set<int> m_open_sockets;
    std::list<Worker> m_workers;
    std::thread m_acceptor;
};

} // namespace wendaro::testing
