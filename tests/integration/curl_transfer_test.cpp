#include "platform/fetch/curl_transfer.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace wendaro {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr std::size_t body_limit = 1000;

std::string gzip(std::string_view text)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(packed.data());
    stream.avail_out = static_cast<uInt>(packed.size());
    deflate(&stream, Z_FINISH);
    packed.resize(stream.total_out);
    deflateEnd(&stream);
    return packed;
}

// A port on loopback that is taken but never listens, so connecting to it is refused.
class RefusingPort {
public:
    RefusingPort() : m_socket(socket(AF_INET, SOCK_STREAM, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(m_socket); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int port() const { return m_port; }

private:
    int m_socket;
    int m_port = 0;
};

// A loopback server with one route for each kind of answer, and a transfer
// with a short time-out and a small body limit.
class CurlTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        add_routes();
        m_server.set_keep_alive_timeout(1);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_port, 0);
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        m_transfer.emplace(TransferSettings{
            .request_timeout = 300ms, .connect_timeout = 300ms, .body_limit = body_limit, .redirect_limit = 10});
    }

    void TearDown() override
    {
        // Closing the client's connections first lets the server's workers end.
        m_transfer.reset();
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_release.notify_all();
        m_server.stop();
        m_thread.join();
    }

    std::string address(std::string_view path) const
    {
        return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
    }

    // The message of the failure, or nothing when the fetch succeeds.
    std::string failure_of(Transfer& transfer, const std::string& target)
    {
        try {
            transfer.OpenURL(target);
        } catch (const TransferError& error) {
            return error.what();
        }
        return {};
    }

    const RefusingPort m_refusing;
    std::optional<CurlTransfer> m_transfer;

private:
    void add_routes()
    {
        serve("/page", "<p>hello</p>", "text/html");
        serve("/latin1", "caf\xE9", "text/html; charset=iso-8859-1");
        serve("/meta", "<meta charset=windows-1251>\xC0", "text/html");
        serve("/bytes", "a\xFF\0b"s, "text/plain; charset=utf-8");
        serve("/at-limit", std::string(body_limit, 'x'), "text/plain");
        serve("/over-limit", std::string(body_limit + 1, 'x'), "text/plain");
        m_server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("<h1>Not here</h1>", "text/html");
        });
        m_server.Get("/missing-empty",
                     [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        m_server.Get(R"(/hop/(\d+))", &CurlTransferTest::on_hop);
        m_server.Get("/to-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/hostname");
        });
        // Unlike file:, a hop that libcurl follows by default.
        m_server.Get("/to-ftp", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("ftp://127.0.0.1:" + std::to_string(m_refusing.port()) + "/");
        });
        serve_gzip("/gzip", "<p>packed</p>");
        serve_gzip("/gzip-over-limit", std::string(body_limit * 100, 'x'));
        m_server.Get("/slow", [this](const httplib::Request&, httplib::Response& response) { on_slow(response); });
        m_server.Get("/remote-port", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::to_string(request.remote_port), "text/plain");
        });
    }

    void serve(const std::string& path, std::string body, std::string content_type)
    {
        m_server.Get(path, [body, content_type](const httplib::Request&, httplib::Response& response) {
            response.set_content(body, content_type);
        });
    }

    // Sent as bytes the server leaves alone, so that only the client decompresses.
    void serve_gzip(const std::string& path, std::string_view text)
    {
        m_server.Get(path, [packed = gzip(text)](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content(packed, "application/octet-stream");
        });
    }

    static void on_hop(const httplib::Request& request, httplib::Response& response)
    {
        const int left = std::stoi(request.matches[1]);
        if (left == 0)
            response.set_content("arrived", "text/plain");
        else
            response.set_redirect("/hop/" + std::to_string(left - 1));
    }

    void on_slow(httplib::Response& response)
    {
        std::unique_lock lock(m_mutex);
        m_release.wait_for(lock, 10s, [this] { return m_released; });
        response.set_content("too late", "text/plain");
    }

    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_released = false;
};

TEST_F(CurlTransferTest, ReturnsTheBodyAsText)
{
    struct Case {
        const char* path;
        std::string expected;
    } cases[] = {
        {"/page", "<p>hello</p>"},
        {"/missing", "<h1>Not here</h1>"},
        {"/hop/1", "arrived"},
        {"/hop/10", "arrived"},
        {"/latin1", "caf\xC3\xA9"},
        {"/meta", "<meta charset=windows-1251>\xD0\x90"},
        {"/bytes", "a\xEF\xBF\xBD\xEF\xBF\xBD"
                   "b"},
        {"/gzip", "<p>packed</p>"},
        {"/at-limit", std::string(body_limit, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(m_transfer->OpenURL(address(c.path)), c.expected);
    }
}

TEST_F(CurlTransferTest, FailsWithTheReasonAndTheAddress)
{
    struct Case {
        std::string target;
        const char* reason;
    } cases[] = {
        {address("/to-file"), "Unsupported protocol"},
        {address("/to-ftp"), "Unsupported protocol"},
        {address("/hop/11"), "redirects"},
        {address("/missing-empty"), "HTTP 404 without a body"},
        {address("/over-limit"), "larger than 1000 bytes"},
        {address("/gzip-over-limit"), "larger than 1000 bytes"},
        {address("/slow"), "Timeout"},
        {"http://127.0.0.1:" + std::to_string(m_refusing.port()) + "/", "Couldn't connect"},
        {"ftp://127.0.0.1/", "Unsupported protocol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string message = failure_of(*m_transfer, c.target);
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find(c.target), std::string::npos) << message;
    }
}

TEST_F(CurlTransferTest, KeepsTheConnectionAliveBetweenFetches)
{
    const std::string first = m_transfer->OpenURL(address("/remote-port"));
    const std::string second = m_transfer->OpenURL(address("/remote-port"));
    CurlTransfer other;
    const std::string elsewhere = other.OpenURL(address("/remote-port"));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, elsewhere);
}

} // namespace
} // namespace wendaro
