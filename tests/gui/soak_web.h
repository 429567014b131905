// The loopback web of the real window's long walks (scripts/soak): the
// ordinary web of tests/support/ordinary_web.h and, where asked, a share of
// its links that lead to pages that misbehave as some on the web do.
// soak_web.py serves it from a process of its own, so that the web's memory
// is no part of the program's.
#pragma once

#include "tests/support/loopback_socket.h"

#include <sys/types.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro::testing {

// Serves a folder on 127.0.0.1 from a process of its own.
class FolderServer {
public:
    explicit FolderServer(const std::filesystem::path& folder);
    ~FolderServer();
    FolderServer(const FolderServer&) = delete;
    FolderServer& operator=(const FolderServer&) = delete;

    pid_t pid() const { return m_pid; }
    std::string address(std::string_view path) const;

private:
    static int port_announced(int output);

    pid_t m_pid = 0;
    int m_port = 0;
};

// A way a page misbehaves, by the name its addresses carry, with the kind
// of trouble it is.
struct Misbehaviour;

class SoakWeb {
public:
    // What an ordinary page is, for kind_of.
    static constexpr std::string_view ordinary = "ordinary";

    // Each link of the ordinary pages leads to a misbehaving page with the
    // chance given; the ordinary pages are the same whatever it is.
    explicit SoakWeb(double misbehaving_share = 0);
    ~SoakWeb();
    SoakWeb(const SoakWeb&) = delete;
    SoakWeb& operator=(const SoakWeb&) = delete;

    std::string address(int page) const;
    pid_t server() const { return m_server.pid(); }

    // The name of the misbehaviour of the page at address, or ordinary; the
    // address may be cut short anywhere past its path's second part.
    static std::string kind_of(std::string_view address);
    // Each name that kind_of gives but ordinary, with its kind of trouble
    // ("never ends", "fails at once", ...), in the order of the table.
    static std::vector<std::pair<std::string_view, std::string_view>> misbehaviours();

private:
    void write(const std::string& path, const std::string& content) const;
    std::string link(int page);
    std::string misbehaving_link();
    std::string misbehaving_page(const Misbehaviour& misbehaviour, int number);

    const std::filesystem::path m_folder;
    const RefusingPort m_refusing;
    // Started before the pages are written: they hold its address.
    const FolderServer m_server{m_folder};
    const double m_misbehaving_share;
    // Apart from the ordinary pages' own, so that those stay the same.
    std::mt19937 m_misbehaving_engine{20270101};
    int m_misbehaving_pages = 0;
};

} // namespace wendaro::testing
