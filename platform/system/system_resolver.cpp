/*
 * Turns a host name into IP addresses with one blocking getaddrinfo call; a failed lookup gives an
 * empty list.
 */
#include "platform/system/system_resolver.h"

#include <netdb.h>
#include <sys/socket.h>

#include <memory>

namespace wendaro {

std::vector<IpAddress> SystemResolver::resolve(const std::string& host) const
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // With no socket type set, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return {};
    const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owned(found, &freeaddrinfo);
    std::vector<IpAddress> addresses;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next)
        if (const std::optional<IpAddress> address = ip_address_of(entry->ai_addr)) addresses.push_back(*address);
    return addresses;
}

} // namespace wendaro
