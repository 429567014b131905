// Pages and server behaviours that the web throws at the walk, for the
// hostile matrix and the soak.
#pragma once

#include "tests/raw_server/raw_socket_server.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro::testing {

using Entries = std::vector<std::string>;

// A page whose anchors quote the addresses, one per line.
std::string anchors(const Entries& addresses);
// prefix0, prefix1, ... prefix(count - 1).
Entries numbered(std::string_view prefix, int count);
// A valid gzip stream that inflates to that many zero bytes.
std::string gzip_of_zeros(std::size_t inflated_size);

void serve_page(Connection& connection, std::string_view body, std::string_view content_type = "text/html");
void serve_gzip(Connection& connection, std::string_view gzip);
void serve_redirect(Connection& connection, std::string_view location);
// A chunked body that never ends: a kilobyte every 10 ms.
void serve_chunks_forever(Connection& connection);
// A body of a thousand bytes, sent one byte a second.
void serve_one_byte_a_second(Connection& connection);
// Half of the announced body, then the connection closes.
void serve_closed_mid_body(Connection& connection);
// Takes the request and never answers.
void serve_silence(Connection& connection);

} // namespace wendaro::testing
