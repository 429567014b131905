/*
 * Writes raw HTTP answers onto a connection, some complete and some deliberately broken. The
 * complete ones go through respond, while the endless and truncated ones send their own header and
 * then body bytes by hand. The endless ones loop until send or linger returns false.
 */
#include "tests/hostile/hostile_pages.h"

#include "tests/support/pages.h"

#include <string>

namespace wendaro::testing {

using namespace std::chrono_literals;

void serve_page(Connection& connection, std::string_view body, std::string_view content_type)
{
    respond(connection, "200 OK", "Content-Type: " + std::string(content_type) + "\r\n", body);
}

void serve_gzip(Connection& connection, std::string_view packed)
{
    respond(connection, "200 OK", "Content-Type: text/html\r\nContent-Encoding: gzip\r\n", packed);
}

void serve_redirect(Connection& connection, std::string_view location)
{
    respond(connection, "302 Found", "Location: " + std::string(location) + "\r\n", "");
}

void serve_chunks_forever(Connection& connection)
{
    // A chunk size is written in hexadecimal: 400 is the 1024 bytes that follow.
    const std::string chunk = "400\r\n" + std::string(1024, 'x') + "\r\n";
    if (!connection.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
    while (connection.send(chunk) && connection.linger(10ms)) {
    }
}

void serve_one_byte_a_second(Connection& connection)
{
    // At one byte a second the announced 1000 bytes would take over sixteen minutes, far past the
    // tests' time-outs.
    if (!connection.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\n\r\n")) return;
    while (connection.send("x") && connection.linger(1s)) {
    }
}

void serve_closed_mid_body(Connection& connection)
{
    connection.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2000\r\n\r\n");
    // One link and 500 spaces stay short of the 2000 bytes announced.
    connection.send(anchors({"http://127.0.0.1/half"}) + std::string(500, ' '));
}

void serve_silence(Connection& connection)
{
    while (connection.linger(1s)) {
    }
}

} // namespace wendaro::testing
