/*
 * Generates a folder of web pages and has a Python process serve it on loopback. FolderServer
 * starts that process and blocks until it has printed its port, because the pages written
 * afterwards hold absolute addresses with that port. SoakWeb then writes the ordinary pages, whose
 * links come from link(): it gives a plain page's address, or draws a row of the table, writes the
 * files which that row needs and gives their address. The row's name becomes part of the address,
 * from which kind_of reads it back.
 */
#include "tests/gui/soak_web.h"

#include "tests/support/ordinary_web.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <stdexcept>

namespace wendaro::testing {

struct Misbehaviour {
    // as_page writes a file into the served folder, by_server writes none and leaves the answer to
    // the server process, and on_refusing_port gives an address of m_refusing instead. The fields
    // from head on have an effect only for as_page.
    enum class Served { as_page, by_server, on_refusing_port };
    // Rows with exactly the same text here form one group in draw_misbehaviour.
    std::string_view trouble;
    // The folder of its addresses under /x/; soak_web.py answers some by it.
    std::string_view name;
    Served served;
    std::string_view head = "";
    std::string_view body = "";
    // A link of that many bytes, to a server that answers it as it can.
    std::size_t link_bytes = 0;
    // A frame of the page, of its own address.
    std::string_view frame = "";
};

namespace {

using Served = Misbehaviour::Served;

// About as many of each trouble as of any other; each way of it as often as
// the others.
const Misbehaviour misbehaviours_drawn[] = {
    {"never ends", "silent", Served::by_server},
    {"never ends", "endless-body", Served::as_page},
    {"never ends", "stalled-image", Served::as_page, "", "<img src=\"/x/silent/image\" alt=\"\">"},
    {"fails at once", "refused", Served::on_refusing_port},
    {"fails at once", "reset", Served::by_server},
    {"hangs its script", "busy-at-load", Served::as_page, "", "<script>for (;;) {}</script>"},
    {"hangs its script", "busy-after-load", Served::as_page, "",
     "<script>addEventListener('load', () => setTimeout(() => { for (;;) {} }));</script>"},
    {"takes memory", "memory-bomb", Served::as_page, "",
     "<script>const hoard = []; for (;;) hoard.push(new Float64Array(1 << 20).fill(1));</script>"},
    {"reloads itself", "reload-storm", Served::as_page, "<meta http-equiv=\"refresh\" content=\"0.05\">"},
    {"stops itself", "stop-by-timer", Served::as_page, "", "<script>setTimeout(() => window.stop(), 200);</script>"},
    {"stops itself", "stop-while-parsing", Served::as_page, "", "<script>window.stop();</script>"},
    {"stops itself", "stop-at-image", Served::as_page, "",
     "<img src=\"/x/silent/image\" alt=\"\"><script>setTimeout(() => window.stop(), 200);</script>"},
    {"stops itself", "stop-from-frame", Served::as_page, "", "", 0, "<script>parent.stop();</script>"},
    {"holds a huge link", "huge-link", Served::as_page, "", "", 2'000'000},
};

// Where a huge link leads: the walk may take it later.
constexpr std::pair<std::string_view, std::string_view> huge_address{"huge-address", "holds a huge link (taken)"};

// Draws the trouble first and then one of its ways, so that a trouble with many rows is no
// likelier than one with a single row. With the table's seven troubles, memory-bomb comes up 1
// time in 7, but each of the four ways to stop itself 1 time in 28. The reference is to the static
// table and stays valid.
const Misbehaviour& draw_misbehaviour(std::mt19937& engine)
{
    std::vector<std::string_view> troubles;
    for (const Misbehaviour& misbehaviour : misbehaviours_drawn)
        if (std::find(troubles.begin(), troubles.end(), misbehaviour.trouble) == troubles.end())
            troubles.push_back(misbehaviour.trouble);
    const std::string_view trouble =
        troubles[std::uniform_int_distribution<std::size_t>(0, troubles.size() - 1)(engine)];
    std::vector<const Misbehaviour*> ways;
    for (const Misbehaviour& misbehaviour : misbehaviours_drawn)
        if (misbehaviour.trouble == trouble) ways.push_back(&misbehaviour);
    return *ways[std::uniform_int_distribution<std::size_t>(0, ways.size() - 1)(engine)];
}

} // namespace

FolderServer::FolderServer(const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    int output[2];
    if (pipe(output) != 0) throw std::runtime_error("test: no pipe for the site's server");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    const std::string directory = folder.string();
    const std::string test = std::to_string(getpid());
    const char* const argv[] = {"python3", "-u", WENDARO_SOAK_WEB_SERVER, directory.c_str(), test.c_str(), nullptr};
    const int spawned = posix_spawnp(&m_pid, "python3", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end must go before the port is read: while it is open, a
    // server that exits without a word would leave the read waiting forever instead of at end of
    // file.
    close(output[1]);
    if (spawned != 0) throw std::runtime_error("test: the site's server does not start");
    m_port = port_announced(output[0]);
    close(output[0]);
}

FolderServer::~FolderServer()
{
    kill(m_pid, SIGTERM);
    // Reaps the process, so that none is left as a zombie and the server is gone when the
    // destructor returns.
    waitpid(m_pid, nullptr, 0);
}

std::string FolderServer::address(std::string_view path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

// "Serving HTTP on 127.0.0.1 port 41234"
int FolderServer::port_announced(int output)
{
    std::string line;
    // Byte by byte up to the newline or the end of the output; a server that ends early leaves a
    // line without a port, which throws below.
    for (char c = 0; read(output, &c, 1) == 1 && c != '\n';)
        line += c;
    const std::size_t port = line.find(" port ");
    if (port == std::string::npos) throw std::runtime_error("test: the site's server says: " + line);
    return std::stoi(line.substr(port + 6));
}

SoakWeb::SoakWeb(double misbehaving_share)
    : m_folder(std::filesystem::path(WENDARO_TEST_OUTPUT) / ("soak-site-" + std::to_string(getpid()))),
      m_misbehaving_share(misbehaving_share)
{
    for (const auto& [path, content] : ordinary_web([this](int page) { return link(page); }).files)
        write(path, content);
}

SoakWeb::~SoakWeb()
{
    // This runs before the members are destroyed, so the server is still up while its folder goes.
    std::filesystem::remove_all(m_folder);
}

std::string SoakWeb::address(int page) const
{
    return m_server.address(OrdinaryWeb::page_path(page));
}

std::string SoakWeb::kind_of(std::string_view address)
{
    const std::size_t scheme = address.find("://");
    const std::size_t path = scheme == std::string_view::npos ? scheme : address.find('/', scheme + 3);
    if (path == std::string_view::npos || address.substr(path, 3) != "/x/") return std::string(ordinary);
    const std::string_view rest = address.substr(path + 3);
    return std::string(rest.substr(0, rest.find_first_of("/?")));
}

std::vector<std::pair<std::string_view, std::string_view>> SoakWeb::misbehaviours()
{
    std::vector<std::pair<std::string_view, std::string_view>> names;
    for (const Misbehaviour& misbehaviour : misbehaviours_drawn)
        names.emplace_back(misbehaviour.name, misbehaviour.trouble);
    // Not a row of the table, since it is never drawn, but kind_of gives this name once a huge
    // link is followed.
    names.push_back(huge_address);
    return names;
}

// path: from the web's root, "/" first.
void SoakWeb::write(const std::string& path, const std::string& content) const
{
    // The leading slash has to go: joined to an absolute path, m_folder would be dropped and the
    // file would land at the file system's root.
    std::filesystem::create_directories((m_folder / path.substr(1)).parent_path());
    std::ofstream(m_folder / path.substr(1), std::ios::binary) << content;
}

// A link of an ordinary page: to the page drawn, or with the chance given
// to a misbehaving one.
std::string SoakWeb::link(int page)
{
    // The draw lies in [0, 1), so a share of 1 makes every link misbehave, and a share of 0 never
    // touches the engine.
    if (m_misbehaving_share <= 0 ||
        std::uniform_real_distribution<double>(0, 1)(m_misbehaving_engine) >= m_misbehaving_share)
        return address(page);
    return misbehaving_link();
}

// A page of its own for each link, so that no browser cache answers for it.
std::string SoakWeb::misbehaving_link()
{
    const Misbehaviour& misbehaviour = draw_misbehaviour(m_misbehaving_engine);
    const int number = ++m_misbehaving_pages;
    const std::string path = "/x/" + std::string(misbehaviour.name) + "/" + std::to_string(number);
    switch (misbehaviour.served) {
    case Served::as_page:
        write(path + ".html", misbehaving_page(misbehaviour, number));
        return m_server.address(path + ".html");
    case Served::by_server:
        return m_server.address(path);
    case Served::on_refusing_port:
        return m_refusing.address(path);
    }
    throw std::logic_error("test: a misbehaviour served nowhere");
}

// An ordinary page but for what it does; its links are ordinary.
std::string SoakWeb::misbehaving_page(const Misbehaviour& misbehaviour, int number)
{
    std::string body(misbehaviour.body);
    if (!misbehaviour.frame.empty()) {
        // An address on the same server gives the frame its page's origin, without which its
        // script could not call parent.stop().
        const std::string frame = "/x/" + std::string(misbehaviour.name) + "/" + std::to_string(number) + "-frame.html";
        write(frame, std::string(misbehaviour.frame));
        body += "<iframe src=\"" + frame + "\"></iframe>";
    }
    if (misbehaviour.link_bytes > 0) {
        // link_bytes counts the whole address, so it must be no less than the length of start, or
        // the unsigned subtraction wraps. A start of 40 characters is followed by 1,999,960
        // letters.
        const std::string start =
            m_server.address("/x/" + std::string(huge_address.first) + "/" + std::to_string(number) + "?");
        body += "<a href=\"" + start + std::string(misbehaviour.link_bytes - start.size(), 'w') + "\">far</a>";
    }
    // Links come from address(), not link(): with link(), a misbehaving page could write further
    // ones from within its own making, without end at a share of 1.
    return ordinary_page(
        std::string(misbehaviour.name) + " " + std::to_string(number), misbehaviour.head, body,
        [this](int page) { return address(page); }, m_misbehaving_engine);
}

} // namespace wendaro::testing
