#include "walk/address_space.h"

#include "tests/doubles/network_doubles.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wendaro::testing {
namespace {

constexpr AddressSpace local = AddressSpace::local;
constexpr AddressSpace lan = AddressSpace::private_network;
constexpr AddressSpace web = AddressSpace::public_network;

struct Placed {
    std::string_view address;
    AddressSpace space;
};

// Each range at both its edges, and the addresses just outside them.
const Placed literals[] = {
    {"0.0.0.0", local},
    {"0.255.255.255", local},
    {"1.0.0.0", web},
    {"9.255.255.255", web},
    {"10.0.0.0", lan},
    {"10.255.255.255", lan},
    {"11.0.0.0", web},
    {"126.255.255.255", web},
    {"127.0.0.0", local},
    {"127.255.255.255", local},
    {"128.0.0.0", web},
    {"169.253.255.255", web},
    {"169.254.0.0", lan},
    {"169.254.255.255", lan},
    {"169.255.0.0", web},
    {"172.15.255.255", web},
    {"172.16.0.0", lan},
    {"172.31.255.255", lan},
    {"172.32.0.0", web},
    {"192.167.255.255", web},
    {"192.168.0.0", lan},
    {"192.168.255.255", lan},
    {"192.169.0.0", web},
    {"8.8.8.8", web},
    {"::", local},
    {"::1", local},
    {"[::1]", local},
    {"::2", web},
    {"fbff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", web},
    {"fc00::", lan},
    {"fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", lan},
    {"fe00::", web},
    {"fe7f:ffff:ffff:ffff:ffff:ffff:ffff:ffff", web},
    {"fe80::", lan},
    {"[fe80::1%25eth0]", lan},
    {"febf:ffff:ffff:ffff:ffff:ffff:ffff:ffff", lan},
    {"fec0::", web},
    {"2001:db8::1", web},
    // IPv4 mapped into IPv6 lies where the IPv4 address does, in WebKit's
    // form of it too; the old IPv4-compatible form reaches no IPv4 host.
    {"::ffff:127.0.0.1", local},
    {"[::ffff:7f00:3]", local},
    {"::ffff:0:0", local},
    {"::ffff:10.0.0.1", lan},
    {"[::ffff:c0a8:101]", lan},
    {"::ffff:172.32.0.0", web},
    {"::ffff:8.8.8.8", web},
    {"::127.0.0.1", web},
};

TEST(AddressSpaces, PlacesEachLiteralAtTheEdgesOfItsRange)
{
    const AddressSpaces spaces{};
    for (const auto& [address, space] : literals) {
        SCOPED_TRACE(address);
        const std::optional<IpAddress> parsed = parse_ip_address(address);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(spaces.of(*parsed), space);
    }
}

// Only the forms WebKit and libcurl give: a name, a number or a shortened
// IPv4 address is no literal here, and goes to the resolver.
TEST(AddressSpaces, TakesNoNameOrOddFormForALiteral)
{
    for (const std::string_view text : {"", "localhost", "example.com", "127.1", "2130706433", "0x7f.0.0.1",
                                        "127.0.0.1.", "[127.0.0.1]", "[::1", "::1]", "1.2.3.256"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_ip_address(text));
    }
}

TEST(AddressSpaces, PlacesTheLocalhostNamesInThePrivateSpace)
{
    for (const std::string_view name : {"localhost", "LocalHost", "localhost.", "a.localhost", "a.b.localhost."})
        EXPECT_EQ(space_of_name(name), lan) << name;
    for (const std::string_view name : {"localhost.example", "notlocalhost", "example.com", "localhostx"})
        EXPECT_EQ(space_of_name(name), std::nullopt) << name;
}

TEST(AddressSpaces, TakesTheHostOfAWebAddress)
{
    const std::pair<std::string_view, std::string_view> hosts[] = {
        {"http://127.0.0.3:8080/x", "127.0.0.3"},
        {"https://user:secret@[::1]:443/", "[::1]"},
        {"http://example.com", "example.com"},
        {"http://a@b@router.example/?q", "router.example"},
        {"http://host?x", "host"},
        {"http://host#fragment", "host"},
        {"HTTPS://host/", "host"},
        {"about:blank", ""},
        {"data:text/html,<a href=http://10.0.0.1/>", ""},
        {"ftp://10.0.0.1/", ""},
        {"http:10.0.0.1", ""},
        {"", ""},
    };
    for (const auto& [address, host] : hosts)
        EXPECT_EQ(host_of(address), host) << address;
}

// Where a browser ends the host, so that only the start of a long address
// need be parsed to find it.
TEST(AddressSpaces, CutsAnAddressAfterItsHost)
{
    const std::pair<std::string_view, std::string_view> starts[] = {
        {"http://10.0.0.1:8080/a/b", "http://10.0.0.1:8080"},
        {"http:\\\\router.example\\admin", "http:\\\\router.example"},
        {"http:10.0.0.1/x", "http:10.0.0.1"},
        {"https://user@[::1]?q", "https://user@[::1]"},
        {"http://host#top", "http://host"},
        {"about:blank", "about:blank"},
        {"no scheme at all", "no scheme at all"},
    };
    for (const auto& [address, start] : starts)
        EXPECT_EQ(up_to_host(address), start) << address;
}

// A name lies as deep as the deepest address it resolves to, since a
// connection may take any of them; a literal needs no lookup.
TEST(AddressSpaces, PlacesAHostFromItsResolvedAddresses)
{
    const AddressSpaces spaces{};
    const TableResolver resolver({
        {"web.example", {"93.184.216.34", "2606:2800:220:1::"}},
        {"rebinding.example", {"93.184.216.34", "192.168.1.1"}},
        {"router.example", {"::ffff:192.168.1.1"}},
        {"localhost", {"127.0.0.1", "::1"}},
    });
    EXPECT_EQ(space_of_host("10.0.0.1", spaces, resolver), lan);
    EXPECT_EQ(space_of_host("[fd00::1]", spaces, resolver), lan);
    EXPECT_EQ(resolver.lookups, 0);
    EXPECT_EQ(space_of_host("web.example", spaces, resolver), web);
    EXPECT_EQ(space_of_host("rebinding.example", spaces, resolver), lan);
    EXPECT_EQ(space_of_host("router.example", spaces, resolver), lan);
    EXPECT_EQ(space_of_host("localhost", spaces, resolver), local);
    EXPECT_EQ(space_of_host("printer.localhost", spaces, resolver), lan);
    EXPECT_EQ(space_of_host("nowhere.invalid", spaces, resolver), std::nullopt);
    EXPECT_EQ(space_of_host("", spaces, resolver), std::nullopt);
}

// The walk goes no deeper than where it is; the user goes anywhere.
TEST(AddressSpaces, RefusesOnlyTheWalkGoingDeeper)
{
    struct Case {
        Initiator who;
        AddressSpace from;
        std::optional<AddressSpace> to;
        bool refused;
    };
    const Case cases[] = {
        {Initiator::walk, web, lan, true},           {Initiator::walk, web, local, true},
        {Initiator::walk, lan, local, true},         {Initiator::walk, lan, lan, false},
        {Initiator::walk, local, local, false},      {Initiator::walk, lan, web, false},
        {Initiator::walk, local, lan, false},        {Initiator::walk, web, web, false},
        {Initiator::walk, web, std::nullopt, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << "from " << static_cast<int>(test.from) << " to "
                                          << (test.to ? static_cast<int>(*test.to) : -1));
        EXPECT_EQ(refuses(test.who, test.from, test.to), test.refused);
        EXPECT_FALSE(refuses(Initiator::user, test.from, test.to));
    }
}

} // namespace
} // namespace wendaro::testing
