/*
 * Serves raw connections, one thread each, so that a handler decides exactly which bytes go out
 * and when. The acceptor thread registers each socket and starts a worker, which reads the
 * request's head, runs the handler and closes the socket. m_mutex guards the open sockets and the
 * workers while the acceptor runs. Waits are cut into short polls so that m_stopping is noticed
 * soon.
 */
#include "tests/support/raw_socket_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace wendaro::testing {
namespace {

constexpr auto poll_interval = std::chrono::milliseconds(20);

[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Also true on a hang-up or an error, which the recv that follows then reports. An interrupted
// poll counts as not readable, and the callers try again.
bool readable(int socket, std::chrono::milliseconds wait)
{
    pollfd entry{socket, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(wait.count())) > 0;
}

// Far more than any request the tests make, long addresses included.
constexpr std::size_t head_limit = 8 << 20;

std::string header_value(const std::string& head, std::string_view name)
{
    const std::size_t start = head.find("\r\n" + std::string(name) + ": ");
    if (start == std::string::npos) return {};
    // Skips the line break before the name and the colon and space after it, 4 characters: "Host"
    // found at 14 has its value at 14 + 4 + 4 = 22. The name is matched with its case.
    const std::size_t value = start + name.size() + 4;
    return head.substr(value, head.find("\r\n", value) - value);
}

// The request's path and its sender, read from the head of the request; an
// empty path when the client sends no request line.
RequestHead read_request_head(int socket, const std::atomic<bool>& stopping)
{
    std::string head;
    std::array<char, 65536> buffer{};
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < head_limit && !stopping) {
        if (!readable(socket, poll_interval)) continue;
        const ssize_t got = ::recv(socket, buffer.data(), buffer.size(), 0);
        // Closed or failed before the head was complete: the empty path makes serve skip the
        // handler.
        if (got <= 0) return {};
        head.append(buffer.data(), static_cast<std::size_t>(got));
    }
    // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the path is the 2 characters from 4.
    const std::size_t start = head.find(' ');
    const std::size_t end = head.find(' ', start + 1);
    if (start == std::string::npos || end == std::string::npos) return {};
    return {head.substr(start + 1, end - start - 1), !header_value(head, "Sec-Fetch-Mode").empty()};
}

} // namespace

Connection::Connection(int socket, RequestHead head, const std::atomic<bool>& stopping)
    : m_socket(socket), m_head(std::move(head)), m_stopping(stopping)
{
}

// False once the client is gone or the server stops; part of the bytes may have been sent by then.
bool Connection::send(std::string_view bytes)
{
    while (!bytes.empty()) {
        if (m_stopping) return false;
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test process. The kernel may take only part: of 10 bytes with 4 sent,
        // 6 go round again.
        const ssize_t sent = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// True only when the whole duration passed with the connection open; false on a close, an error or
// a stop.
bool Connection::linger(std::chrono::milliseconds duration)
{
    const auto until = std::chrono::steady_clock::now() + duration;
    std::array<char, 4096> buffer{};
    while (!m_stopping) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left <= std::chrono::milliseconds(0)) return true;
        // Waits at most poll_interval at a time, so a stop need not wait for the full duration.
        if (!readable(m_socket, std::min(left, poll_interval))) continue;
        // Whatever the client sends now is ignored; a close ends the wait.
        if (::recv(m_socket, buffer.data(), buffer.size(), 0) <= 0) return false;
    }
    return false;
}

void Connection::reset()
{
    // Lingering for 0 seconds makes the later close in serve send a reset and drop unsent data.
    // The :: is needed because the method linger hides the struct.
    const ::linger abort{1, 0};
    ::setsockopt(m_socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

// Each line in headers must bring its own line break, since Content-Length is added directly after
// them.
void respond(Connection& connection, std::string_view status, std::string_view headers, std::string_view body)
{
    connection.send("HTTP/1.1 " + std::string(status) + "\r\n" + std::string(headers) +
                    "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
    connection.send(body);
}

RawSocketServer::RawSocketServer(ConnectionHandler handler) : m_handler(std::move(handler))
{
    if (::listen(m_listener.descriptor(), SOMAXCONN) != 0) fail("test server: listen");
    // Started last, after listen has succeeded, as the thread uses the listener at once.
    m_acceptor = std::thread(&RawSocketServer::accept_connections, this);
}

RawSocketServer::~RawSocketServer()
{
    m_stopping = true;
    // With the acceptor gone no worker can be added, so m_workers can be walked below without the
    // lock.
    m_acceptor.join();
    {
        const std::lock_guard lock(m_mutex);
        // Shutdown wakes workers blocked in recv or send but leaves the descriptors to them to
        // close. The lock is dropped before the joins because serve needs it to finish.
        for (const int socket : m_open_sockets)
            ::shutdown(socket, SHUT_RDWR);
    }
    for (Worker& worker : m_workers)
        worker.thread.join();
}

std::string RawSocketServer::url(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(m_listener.port()) + std::string(path);
}

void RawSocketServer::accept_connections()
{
    while (!m_stopping) {
        reap_finished_workers();
        if (!readable(m_listener.descriptor(), poll_interval)) continue;
        const int socket = ::accept4(m_listener.descriptor(), nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        // Held until the thread is stored, so a quick worker can't erase its socket before all is
        // registered.
        const std::lock_guard lock(m_mutex);
        m_open_sockets.insert(socket);
        Worker& worker = m_workers.emplace_back();
        // The thread keeps a reference to its Worker, which must stay in place until the join.
        worker.thread = std::thread(&RawSocketServer::serve, this, socket, std::ref(worker));
    }
}

void RawSocketServer::serve(int socket, Worker& worker)
{
    Connection connection(socket, read_request_head(socket, m_stopping), m_stopping);
    if (!connection.path().empty()) m_handler(connection);
    {
        // Erased and closed under one lock: otherwise the number could be reused by another socket
        // while still listed, and the destructor would shut that one down.
        const std::lock_guard lock(m_mutex);
        m_open_sockets.erase(socket);
        ::close(socket);
    }
    worker.done = true;
}

void RawSocketServer::reap_finished_workers()
{
    const std::lock_guard lock(m_mutex);
    for (auto worker = m_workers.begin(); worker != m_workers.end();) {
        if (!worker->done) {
            ++worker;
            continue;
        }
        // Joining under the lock can't deadlock, because a worker sets done after its last use of
        // the mutex.
        worker->thread.join();
        worker = m_workers.erase(worker);
    }
}

} // namespace wendaro::testing
