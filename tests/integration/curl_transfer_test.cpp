#include "platform/fetch/curl_transfer.h"
#include "tests/support/loopback_site.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/pages.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Scheme = LoopbackSite::Scheme;

constexpr std::size_t body_limit = 1000;

// A loopback site with one route for each kind of answer, the same page
// over https with a certificate nobody signed, and a transfer with a short
// time-out and a small body limit.
class CurlTransferTest : public ::testing::Test {
protected:
    CurlTransferTest()
    {
        add_routes();
        m_secure.page("/page", "<p>hello</p>", "text/html");
    }

    std::string address(std::string_view path) const { return m_site.address(path); }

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
    LoopbackSite m_site;
    LoopbackSite m_secure{Scheme::https};
    // Last, so that its connections close before the sites do. Short, for
    // the page that never answers; long enough for a TLS handshake on a
    // machine under load, under the sanitizers.
    CurlTransfer m_transfer{
        TransferSettings{.request_timeout = 2s, .connect_timeout = 2s, .body_limit = body_limit, .redirect_limit = 10}};

private:
    void add_routes()
    {
        m_site.page("/page", "<p>hello</p>", "text/html");
        m_site.page("/latin1", "caf\xE9", "text/html; charset=iso-8859-1");
        m_site.page("/meta", "<meta charset=windows-1251>\xC0", "text/html");
        m_site.page("/bytes", "a\xFF\0b"s, "text/plain; charset=utf-8");
        m_site.page("/at-limit", std::string(body_limit, 'x'), "text/plain");
        m_site.page("/over-limit", std::string(body_limit + 1, 'x'), "text/plain");
        m_site.route("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("<h1>Not here</h1>", "text/html");
        });
        m_site.route("/missing-empty",
                     [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        add_hops(11);
        m_site.route("/to-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/hostname");
        });
        // Unlike file:, a hop that libcurl follows by default.
        m_site.route("/to-ftp", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("ftp://127.0.0.1:" + std::to_string(m_refusing.port()) + "/");
        });
        serve_gzip("/gzip", "<p>packed</p>");
        serve_gzip("/gzip-over-limit", std::string(body_limit * 100, 'x'));
        m_site.endless("/slow");
        m_site.route("/remote-port", [](const httplib::Request& request, httplib::Response& response) {
            response.set_content(std::to_string(request.remote_port), "text/plain");
        });
    }

    // /hop/n redirects to /hop/n-1, and /hop/0 arrives.
    void add_hops(int most)
    {
        m_site.page("/hop/0", "arrived", "text/plain");
        for (int left = 1; left <= most; ++left) {
            m_site.route("/hop/" + std::to_string(left), [left](const httplib::Request&, httplib::Response& response) {
                response.set_redirect("/hop/" + std::to_string(left - 1));
            });
        }
    }

    // Sent as bytes the server leaves alone, so that only the client decompresses.
    void serve_gzip(const std::string& path, std::string_view text)
    {
        m_site.route(path, [packed = gzip(text)](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content(packed, "application/octet-stream");
        });
    }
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
        EXPECT_EQ(m_transfer.OpenURL(address(c.path)), c.expected);
    }
}

// The reason is the transfer's own words, or libcurl's for its error, as
// the release's libcurl words it.
TEST_F(CurlTransferTest, FailsWithTheReasonAndTheAddress)
{
    struct Case {
        std::string target;
        std::string reason;
    } cases[] = {
        {address("/to-file"), curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)},
        {address("/to-ftp"), curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)},
        {address("/hop/11"), curl_easy_strerror(CURLE_TOO_MANY_REDIRECTS)},
        {address("/missing-empty"), "HTTP 404 without a body"},
        {address("/over-limit"), "larger than 1000 bytes"},
        {address("/gzip-over-limit"), "larger than 1000 bytes"},
        {address("/slow"), curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)},
        {m_refusing.address("/"), curl_easy_strerror(CURLE_COULDNT_CONNECT)},
        {m_secure.address("/page"), curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION)},
        {"ftp://127.0.0.1/", curl_easy_strerror(CURLE_UNSUPPORTED_PROTOCOL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const std::string message = failure_of(m_transfer, c.target);
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_NE(message.find(c.target), std::string::npos) << message;
    }
}

TEST_F(CurlTransferTest, KeepsTheConnectionAliveBetweenFetches)
{
    const std::string first = m_transfer.OpenURL(address("/remote-port"));
    const std::string second = m_transfer.OpenURL(address("/remote-port"));
    CurlTransfer other;
    const std::string elsewhere = other.OpenURL(address("/remote-port"));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, elsewhere);
}

} // namespace
} // namespace wendaro::testing
