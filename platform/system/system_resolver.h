// Host names looked up as every other program on the machine looks them up.
#pragma once

#include "walk/address_space.h"

namespace wendaro {

// getaddrinfo: the system's own configuration (hosts file, DNS, mDNS)
// answers, as it answers libcurl and the browser.
class SystemResolver final : public Resolver {
public:
    std::vector<IpAddress> resolve(const std::string& host) const override;
};

} // namespace wendaro
