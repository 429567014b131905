// How far into the user's own network one fetch may connect: no deeper than
// the page it fetches for, nor than any address a redirect sent it on from.
// Checked on the address libcurl is about to connect to, and again on the
// connection each request goes out on, a kept one included: a name that
// resolved to the web for the browser and resolves into the user's network
// for libcurl goes no further.
#pragma once

#include "walk/address_space.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

namespace wendaro {

class ConnectionReach {
public:
    explicit ConnectionReach(std::shared_ptr<const AddressSpaces> spaces) : m_spaces(std::move(spaces)) {}
    ConnectionReach(const ConnectionReach&) = delete;
    ConnectionReach& operator=(const ConnectionReach&) = delete;

    // Sets the callbacks on easy, for as long as this lives.
    void watch(CURL* easy);
    // Before each fetch: the space of the page it is for; none lets the
    // first address it connects to set it.
    void begin(std::optional<AddressSpace> page);
    // Whether the fetch was stopped for going too deep.
    bool refused() const { return m_refused; }

private:
    static curl_socket_t open_socket(void* reach, curlsocktype purpose, curl_sockaddr* address);
    static int before_request(void* reach, char* primary_ip, char* local_ip, int primary_port, int local_port);
    bool admits(const std::optional<IpAddress>& address);

    std::shared_ptr<const AddressSpaces> m_spaces;
    std::optional<AddressSpace> m_space;
    bool m_refused = false;
};

} // namespace wendaro
