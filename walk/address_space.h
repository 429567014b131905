// Where an address lies: in the machine itself, in the user's own network,
// or out on the web, ordered as Chromium's Private Network Access orders
// them. The walk follows links from untrusted pages with nobody to stop it,
// so a page on the web must not send it deeper in.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace wendaro {

// From the deepest out.
enum class AddressSpace { local, private_network, public_network };

// Whether to lies deeper in the user's own network than from.
constexpr bool deeper(AddressSpace to, AddressSpace from)
{
    return to < from;
}

constexpr AddressSpace nearer_the_web(AddressSpace a, AddressSpace b)
{
    return std::max(a, b);
}

// An IP address as IPv6 bytes, an IPv4 address mapped into them.
struct IpAddress {
    std::array<std::uint8_t, 16> bytes{};
    bool operator==(const IpAddress&) const = default;
};

IpAddress ipv4_address(const std::array<std::uint8_t, 4>& bytes);

// The address of an AF_INET or AF_INET6 socket address; none for another.
std::optional<IpAddress> ip_address_of(const sockaddr* socket_address);

// A literal address: IPv4 in dotted decimal, or IPv6, in brackets or not.
// None for anything else, a host name included.
std::optional<IpAddress> parse_ip_address(std::string_view text);

// The space of each address. Tests put a double in its place that counts
// some loopback addresses as elsewhere, so that no test leaves loopback.
class AddressSpaces {
public:
    virtual ~AddressSpaces() = default;
    // local: loopback, and the unspecified addresses, which Linux connects
    // to the machine itself; private: RFC 1918, link-local, unique-local;
    // public: the rest. An IPv4 address mapped into IPv6 lies where the IPv4
    // address does.
    virtual AddressSpace of(const IpAddress& address) const;
};

// The space of the names localhost and *.localhost, whatever they resolve
// to, or none for another name.
std::optional<AddressSpace> space_of_name(std::string_view name);

class Resolver {
public:
    virtual ~Resolver() = default;
    // The addresses host resolves to; none when it does not resolve. Called
    // off the main thread.
    virtual std::vector<IpAddress> resolve(const std::string& host) const = 0;
};

// The address up to the end of its host and port, where a browser's parser
// ends them: after the scheme and any slashes, at the next slash, backslash,
// question mark or number sign.
std::string_view up_to_host(std::string_view address);

// The host of an http or https address in the form WebKit gives it
// (scheme and host in lower case, IPv4 in dotted decimal, IPv6 in
// brackets); empty for any other address.
std::string host_of(std::string_view address);

// The space host lies in: a literal address's own; a name's, the deepest of
// the name's and of every address it resolves to, since a connection may
// take any of them. None for a name that does not resolve, and for no host.
std::optional<AddressSpace> space_of_host(std::string_view host, const AddressSpaces& spaces, const Resolver& resolver);

// Who sends the browser somewhere: the user, or the walk by itself (the
// pick, a page's own navigation, a server's redirect).
enum class Initiator { user, walk };

// Whether a navigation from a page in from to an address in to is refused.
// The user goes anywhere; the walk goes no deeper into the user's network
// than the page it comes from. An address that resolves to nothing goes
// ahead: the browser finds that out for itself.
bool refuses(Initiator who, AddressSpace from, std::optional<AddressSpace> to);

} // namespace wendaro
