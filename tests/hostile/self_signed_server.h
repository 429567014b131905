// An HTTPS server on 127.0.0.1 whose certificate nobody signed: openssl's
// s_server, with a key and certificate made for this run only, in a
// temporary folder that goes with the server.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace wendaro::testing {

class SelfSignedServer {
public:
    SelfSignedServer();
    ~SelfSignedServer();
    SelfSignedServer(const SelfSignedServer&) = delete;
    SelfSignedServer& operator=(const SelfSignedServer&) = delete;

    std::string url() const;

private:
    std::filesystem::path m_folder;
    std::uint16_t m_port = 0;
    pid_t m_server = -1;
};

} // namespace wendaro::testing
