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
#include <string>
#include <vector>

namespace wendaro {

// The hosts of the proxies that libcurl takes from the environment (its own
// variables: http_proxy, https_proxy or HTTPS_PROXY, all_proxy or
// ALL_PROXY). Through one, libcurl connects to the proxy, not to the page.
std::vector<std::string> environment_proxy_hosts();

class ConnectionReach {
public:
    // The proxies named are the user's own choice: a connection to one is
    // let through, whatever the space it lies in, and sets no space; what
    // goes through it is the page the browser is on, which the browser let
    // through itself.
    ConnectionReach(std::shared_ptr<const AddressSpaces> spaces, std::shared_ptr<const Resolver> resolver,
                    std::vector<std::string> proxy_hosts)
        : m_spaces(std::move(spaces)), m_resolver(std::move(resolver)), m_proxy_hosts(std::move(proxy_hosts))
    {
    }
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
    bool is_proxy(const std::optional<IpAddress>& address) const;

    std::shared_ptr<const AddressSpaces> m_spaces;
    std::shared_ptr<const Resolver> m_resolver;
    std::vector<std::string> m_proxy_hosts;
    // Looked up on the first fetch's thread, not the window's.
    std::optional<std::vector<IpAddress>> m_proxies;
    std::optional<AddressSpace> m_space;
    bool m_refused = false;
};

} // namespace wendaro
