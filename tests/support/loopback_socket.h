// Sockets on loopback that the tests hold for as long as they need the port.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wendaro::testing {

// A TCP socket bound to a free port of 127.0.0.1, or of another loopback
// address, closed with the object.
class LoopbackSocket {
public:
    explicit LoopbackSocket(const char* host = "127.0.0.1");
    ~LoopbackSocket();
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    int descriptor() const { return m_socket; }
    std::uint16_t port() const { return m_port; }

private:
    int m_socket = -1;
    std::uint16_t m_port = 0;
};

// A port of 127.0.0.1 that refuses every connection: bound but never
// listening, and held for the object's life, so that no server of a test
// running beside it can take the port meanwhile.
class RefusingPort {
public:
    std::uint16_t port() const { return m_socket.port(); }
    // "http://127.0.0.1:" and the port, then path.
    std::string address(std::string_view path) const;

private:
    LoopbackSocket m_socket;
};

// A port that takes connections and answers none, and tells whether any
// came: the kernel keeps each connection made until it is taken.
class ListeningPort {
public:
    explicit ListeningPort(const char* host);
    // "http://", the host, ":" and the port, then path.
    std::string address(std::string_view path) const;
    bool connected() const;

private:
    std::string m_host;
    LoopbackSocket m_socket;
};

} // namespace wendaro::testing
