/*
 * Sorts addresses and host names into local, private and public spaces, and decides from them
 * whether a walk may go from one space to another. An address is held as 16 bytes, with IPv4 in
 * its v4-mapped IPv6 form, so one type serves both families. A host cut from an address by host_of
 * goes to space_of_host, which reads it as a literal or asks the resolver, and refuses() then
 * weighs the result.
 */
#include "walk/address_space.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cctype>
#include <cstring>

namespace wendaro {
namespace {

constexpr std::array<std::uint8_t, 12> v4_mapped_prefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};

bool is_v4_mapped(const IpAddress& address)
{
    return std::equal(v4_mapped_prefix.begin(), v4_mapped_prefix.end(), address.bytes.begin());
}

AddressSpace space_of_v4(std::uint8_t a, std::uint8_t b)
{
    if (a == 127 || a == 0) return AddressSpace::local;
    // The mask takes second bytes 16 to 31: 172.20 matches, as 20 & 0xF0 is 16, but 172.32 does
    // not.
    if (a == 10 || (a == 172 && (b & 0xF0) == 16) || (a == 192 && b == 168) || (a == 169 && b == 254))
        return AddressSpace::private_network;
    return AddressSpace::public_network;
}

AddressSpace space_of_v6(const IpAddress& address)
{
    const auto& bytes = address.bytes;
    const bool zero_but_last = std::all_of(bytes.begin(), bytes.end() - 1, [](std::uint8_t byte) { return byte == 0; });
    // Matches :: and ::1 alone.
    if (zero_but_last && bytes[15] <= 1) return AddressSpace::local;
    // These are fc00::/7 and fe80::/10; the second runs up to febf, so fec0 falls through to
    // public.
    if ((bytes[0] & 0xFE) == 0xFC || (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80))
        return AddressSpace::private_network;
    return AddressSpace::public_network;
}

std::string lower_case(std::string_view text)
{
    std::string lower(text);
    // tolower is undefined for negative values, so bytes above 7F go through unsigned char.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

IpAddress ipv4_address(const std::array<std::uint8_t, 4>& bytes)
{
    IpAddress address;
    std::copy(v4_mapped_prefix.begin(), v4_mapped_prefix.end(), address.bytes.begin());
    std::copy(bytes.begin(), bytes.end(), address.bytes.begin() + 12);
    return address;
}

std::optional<IpAddress> ip_address_of(const sockaddr* socket_address)
{
    if (socket_address->sa_family == AF_INET) {
        std::array<std::uint8_t, 4> bytes{};
        // The field is in network byte order, so a plain copy yields the bytes as they are
        // written.
        std::memcpy(bytes.data(), &reinterpret_cast<const sockaddr_in*>(socket_address)->sin_addr, bytes.size());
        return ipv4_address(bytes);
    }
    if (socket_address->sa_family == AF_INET6) {
        IpAddress address;
        std::memcpy(address.bytes.data(), &reinterpret_cast<const sockaddr_in6*>(socket_address)->sin6_addr,
                    address.bytes.size());
        return address;
    }
    return std::nullopt;
}

std::optional<IpAddress> parse_ip_address(std::string_view text)
{
    const bool bracketed = text.size() >= 2 && text.front() == '[' && text.back() == ']';
    if (bracketed) text = text.substr(1, text.size() - 2);
    // The zone of a link-local address names an interface, not a place.
    text = text.substr(0, text.find('%'));
    // inet_pton needs a terminating NUL, which a view does not promise.
    const std::string literal(text);
    std::array<std::uint8_t, 4> v4{};
    if (!bracketed && inet_pton(AF_INET, literal.c_str(), v4.data()) == 1) return ipv4_address(v4);
    IpAddress v6;
    if (inet_pton(AF_INET6, literal.c_str(), v6.bytes.data()) == 1) return v6;
    return std::nullopt;
}

AddressSpace AddressSpaces::of(const IpAddress& address) const
{
    if (is_v4_mapped(address)) return space_of_v4(address.bytes[12], address.bytes[13]);
    return space_of_v6(address);
}

std::optional<AddressSpace> space_of_name(std::string_view name)
{
    std::string lower = lower_case(name);
    if (lower.ends_with('.')) lower.pop_back();
    // The name alone counts as private; in space_of_host its addresses can still take it deeper.
    if (lower == "localhost" || lower.ends_with(".localhost")) return AddressSpace::private_network;
    return std::nullopt;
}

std::string_view up_to_host(std::string_view address)
{
    const std::size_t scheme_end = address.find(':');
    if (scheme_end == std::string_view::npos) return address;
    const std::size_t host = address.find_first_not_of("/\\", scheme_end + 1);
    if (host == std::string_view::npos) return address;
    return address.substr(0, address.find_first_of("/\\?#", host));
}

std::string host_of(std::string_view address)
{
    const std::string scheme = lower_case(address.substr(0, address.find(':')));
    if ((scheme != "http" && scheme != "https") || !address.substr(scheme.size()).starts_with("://")) return {};
    std::string_view authority = address.substr(scheme.size() + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) return std::string(authority.substr(0, authority.find(']') + 1));
    return std::string(authority.substr(0, authority.find(':')));
}

std::optional<AddressSpace> space_of_host(std::string_view host, const AddressSpaces& spaces, const Resolver& resolver)
{
    if (host.empty()) return std::nullopt;
    if (const std::optional<IpAddress> literal = parse_ip_address(host)) return spaces.of(*literal);
    std::optional<AddressSpace> deepest = space_of_name(host);
    for (const IpAddress& address : resolver.resolve(std::string(host))) {
        const AddressSpace space = spaces.of(address);
        deepest = deepest ? std::min(*deepest, space) : space;
    }
    return deepest;
}

bool refuses(Initiator who, AddressSpace from, std::optional<AddressSpace> to)
{
    // A target whose space is unknown is not refused here.
    return who == Initiator::walk && to && deeper(*to, from);
}

} // namespace wendaro
