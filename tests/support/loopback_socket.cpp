/*
 * Binds a TCP socket to a port that the kernel picks and keeps it open for the object's life.
 * Without listen, connections to the port are refused; with it, they queue in the kernel and are
 * never accepted, so polling shows whether one came.
 */
#include "tests/support/loopback_socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace wendaro::testing {
namespace {

// Reads errno, so call it directly after the failed call.
[[noreturn]] void fail(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

LoopbackSocket::LoopbackSocket(const char* host) : m_socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
{
    if (m_socket < 0) fail("test socket: socket");
    // The zeroed port asks the kernel for a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Takes dotted numbers only: "localhost" is rejected.
    if (inet_pton(AF_INET, host, &address.sin_addr) != 1) {
        ::close(m_socket);
        throw std::invalid_argument(std::string("test socket: no IPv4 address: ") + host);
    }
    socklen_t length = sizeof address;
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Saved because close may change errno. The destructor does not run when a constructor
        // throws, hence the close by hand.
        const int error = errno;
        ::close(m_socket);
        throw std::system_error(error, std::generic_category(), "test socket: bind");
    }
    m_port = ntohs(address.sin_port);
}

LoopbackSocket::~LoopbackSocket()
{
    ::close(m_socket);
}

std::string RefusingPort::address(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

ListeningPort::ListeningPort(const char* host) : m_host(host), m_socket(host)
{
    if (::listen(m_socket.descriptor(), 16) != 0) fail("test socket: listen");
}

std::string ListeningPort::address(std::string_view path) const
{
    return "http://" + m_host + ":" + std::to_string(m_socket.port()) + std::string(path);
}

bool ListeningPort::connected() const
{
    // A listening socket is readable when a connection waits; the timeout of 0 makes this a look
    // without waiting.
    pollfd waiting{.fd = m_socket.descriptor(), .events = POLLIN, .revents = 0};
    return ::poll(&waiting, 1, 0) > 0;
}

} // namespace wendaro::testing
