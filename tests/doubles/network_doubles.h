// Stand-ins for where addresses lie, so that tests of the user's own network
// never leave loopback: a classifier that counts two loopback addresses as
// elsewhere, and a resolver that answers from a table.
#pragma once

#include "walk/address_space.h"

#include <atomic>
#include <map>
#include <string>
#include <vector>

namespace wendaro::testing {

// 127.0.0.2 stands for the web, 127.0.0.3 for the user's own network;
// everything else lies where it does.
class LoopbackAsElsewhere final : public AddressSpaces {
public:
    AddressSpace of(const IpAddress& address) const override
    {
        if (address == *parse_ip_address("127.0.0.2")) return AddressSpace::public_network;
        if (address == *parse_ip_address("127.0.0.3")) return AddressSpace::private_network;
        return AddressSpaces::of(address);
    }
};

// Names resolve as the table says, others to nothing; counts the lookups.
class TableResolver final : public Resolver {
public:
    explicit TableResolver(std::map<std::string, std::vector<std::string>> table) : m_table(std::move(table)) {}

    std::vector<IpAddress> resolve(const std::string& host) const override
    {
        ++lookups;
        std::vector<IpAddress> addresses;
        if (const auto entry = m_table.find(host); entry != m_table.end())
            for (const std::string& address : entry->second)
                addresses.push_back(*parse_ip_address(address));
        return addresses;
    }

    mutable std::atomic<int> lookups = 0;

private:
    std::map<std::string, std::vector<std::string>> m_table;
};

} // namespace wendaro::testing
