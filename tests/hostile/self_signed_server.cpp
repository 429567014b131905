/*
 * Runs the openssl command line tool as a child process that serves HTTPS on loopback. The
 * constructor makes a temporary folder, waits for a key and certificate to be written there,
 * starts the server on them and returns once the port accepts connections. The destructor stops
 * the child before it removes the folder.
 */
#include "tests/hostile/self_signed_server.h"

#include "tests/raw_server/raw_socket_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace wendaro::testing {
namespace {

// Starts the program without waiting for it. The argument pointers refer into the strings of the
// by-value vector, which must therefore live until the spawn call has returned.
pid_t spawn_quietly(std::vector<std::string> arguments)
{
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    // The error comes back as the return value, not in errno.
    const int error = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("test: cannot start " + arguments[0]);
    return child;
}

void run(std::vector<std::string> arguments)
{
    // Taken before the vector is moved away; it needs at least two arguments, or at() throws.
    const std::string name = arguments.front() + " " + arguments.at(1);
    const pid_t child = spawn_quietly(std::move(arguments));
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("test: " + name + " fails");
}

// Probes by connecting and closing at once, without a TLS handshake.
bool accepts(std::uint16_t port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

} // namespace

SelfSignedServer::SelfSignedServer()
{
    std::string folder = (std::filesystem::temp_directory_path() / "wendaro-tls-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("test: mkdtemp fails");
    m_folder = folder;
    const std::string key = (m_folder / "key.pem").string();
    const std::string certificate = (m_folder / "certificate.pem").string();
    // Must finish before the server starts, as that reads both files. The key is left unencrypted,
    // so nothing asks for a passphrase.
    run({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
         key, "-out", certificate, "-days", "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    m_port = refusing_port();
    m_server = spawn_quietly({"openssl", "s_server", "-quiet", "-www", "-accept", "127.0.0.1:" + std::to_string(m_port),
                              "-cert", certificate, "-key", key});
    // Up to 200 waits of 25 ms, about five seconds in all.
    for (int tries = 0; tries < 200 && !accepts(m_port); ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (!accepts(m_port)) throw std::runtime_error("test: openssl s_server does not start");
}

SelfSignedServer::~SelfSignedServer()
{
    // The guard matters: kill with -1 would signal every process the user may signal.
    if (m_server > 0) {
        kill(m_server, SIGTERM);
        // Reaps the child, so that no zombie stays behind.
        waitpid(m_server, nullptr, 0);
    }
    // With an error code remove_all reports a failure here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
}

std::string SelfSignedServer::url() const
{
    return "https://127.0.0.1:" + std::to_string(m_port) + "/";
}

} // namespace wendaro::testing
