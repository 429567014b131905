// Server behaviours that the web throws at the walk, for the hostile
// matrix and the soak.
#pragma once

#include "tests/support/raw_socket_server.h"

#include <string_view>

namespace wendaro::testing {

void serve_page(Connection& connection, std::string_view body, std::string_view content_type = "text/html");
void serve_gzip(Connection& connection, std::string_view packed);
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
