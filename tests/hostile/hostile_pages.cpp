#include "tests/hostile/hostile_pages.h"

#include <zlib.h>

#include <array>
#include <stdexcept>

namespace wendaro::testing {

using namespace std::chrono_literals;

std::string anchors(const Entries& addresses)
{
    std::string page = "<html><body>\n";
    for (const std::string& address : addresses)
        page += "<a href=\"" + address + "\">link</a>\n";
    return page + "</body></html>\n";
}

Entries numbered(std::string_view prefix, int count)
{
    Entries entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        entries.push_back(std::string(prefix) + std::to_string(i));
    return entries;
}

std::string gzip_of_zeros(std::size_t inflated_size)
{
    constexpr int gzip_window_bits = 15 + 16;
    z_stream stream{};
    if (deflateInit2(&stream, 1, Z_DEFLATED, gzip_window_bits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("test: deflateInit2 fails");
    static const std::array<unsigned char, 1 << 20> zeros{};
    std::array<unsigned char, 1 << 16> out{};
    std::string gzip;
    std::size_t left = inflated_size;
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const std::size_t now = std::min(left, zeros.size());
        left -= now;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = const_cast<unsigned char*>(zeros.data());
        stream.avail_in = static_cast<uInt>(now);
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            gzip.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return gzip;
}

void serve_page(Connection& connection, std::string_view body, std::string_view content_type)
{
    respond(connection, "200 OK", "Content-Type: " + std::string(content_type) + "\r\n", body);
}

void serve_gzip(Connection& connection, std::string_view gzip)
{
    respond(connection, "200 OK", "Content-Type: text/html\r\nContent-Encoding: gzip\r\n", gzip);
}

void serve_redirect(Connection& connection, std::string_view location)
{
    respond(connection, "302 Found", "Location: " + std::string(location) + "\r\n", "");
}

void serve_chunks_forever(Connection& connection)
{
    const std::string chunk = "400\r\n" + std::string(1024, 'x') + "\r\n";
    if (!connection.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n")) return;
    while (connection.send(chunk) && connection.linger(10ms)) {
    }
}

void serve_one_byte_a_second(Connection& connection)
{
    if (!connection.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 1000\r\n\r\n")) return;
    while (connection.send("x") && connection.linger(1s)) {
    }
}

void serve_closed_mid_body(Connection& connection)
{
    connection.send("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2000\r\n\r\n");
    connection.send(anchors({"http://127.0.0.1/half"}) + std::string(500, ' '));
}

void serve_silence(Connection& connection)
{
    while (connection.linger(1s)) {
    }
}

} // namespace wendaro::testing
