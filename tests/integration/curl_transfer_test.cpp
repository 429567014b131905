#include "platform/fetch/connection_reach.h"
#include "platform/fetch/curl_transfer.h"
#include "tests/doubles/network_doubles.h"
#include "tests/support/loopback_site.h"
#include "tests/support/loopback_socket.h"
#include "tests/support/pages.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using Scheme = LoopbackSite::Scheme;

// The expected failure messages spell this number out as 1000 bytes, so change them together.
constexpr std::size_t body_limit = 1000;

// A loopback site with one route for each kind of answer, the same page
// over https with a certificate nobody signed, a site of another host, and
// a transfer with a short time-out and a small body limit.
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
        // Only a TransferError counts as a failure of the fetch; any other exception leaves this
        // function and fails the test.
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
    // Another host, on another loopback address.
    LoopbackSite m_second{Scheme::http, "127.0.0.2"};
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
        // In windows-1251 the byte C0 is the Cyrillic capital A, U+0410, which is D0 90 in UTF-8.
        // Only the meta tag names the charset, as the header leaves it out.
        m_site.page("/meta", "<meta charset=windows-1251>\xC0", "text/html");
        // The s suffix keeps the NUL and the letter after it; a plain literal would end at the
        // NUL.
        m_site.page("/bytes", "a\xFF\0b"s, "text/plain; charset=utf-8");
        m_site.page("/at-limit", std::string(body_limit, 'x'), "text/plain");
        // One byte more than the page before it, so the pair pins the limit as inclusive.
        m_site.page("/over-limit", std::string(body_limit + 1, 'x'), "text/plain");
        m_site.route("/missing", [](const httplib::Request&, httplib::Response& response) {
            response.status = 404;
            response.set_content("<h1>Not here</h1>", "text/html");
        });
        // A 404 that has a body is returned as a page, so the missing body is what makes this one
        // fail.
        m_site.route("/missing-empty",
                     [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
        // One more than the redirect limit of 10: /hop/10 takes ten redirects and arrives, /hop/11
        // needs an eleventh and fails.
        add_hops(11);
        m_site.route("/to-file", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("file:///etc/hostname");
        });
        // Unlike file:, a hop that libcurl follows by default.
        m_site.route("/to-ftp", [this](const httplib::Request&, httplib::Response& response) {
            // Nothing listens on that port, so a hop that was followed would report a failed
            // connection instead of an unsupported protocol.
            response.set_redirect("ftp://127.0.0.1:" + std::to_string(m_refusing.port()) + "/");
        });
        serve_gzip("/gzip", "<p>packed</p>");
        // 100,000 equal letters pack into far fewer than 1000 bytes, so the limit is met only when
        // the unpacked bytes are counted.
        serve_gzip("/gzip-over-limit", std::string(body_limit * 100, 'x'));
        m_site.endless("/slow");
        // Answers with the client's own port, which tells one connection from another.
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
        // Packed once, at registration; the handler owns the result and does not keep the view.
        m_site.route(path, [packed = gzip(text)](const httplib::Request&, httplib::Response& response) {
            response.set_header("Content-Encoding", "gzip");
            response.set_content(packed, "application/octet-stream");
        });
    }
};

TEST_F(CurlTransferTest, ReturnsTheBodyAsText)
{
    // The expected text for /bytes is split in two literals because b is a hexadecimal digit and
    // would be read as part of the escape before it.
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
    // One transfer serves all the paths in turn, so a charset or encoding left over from one fetch
    // would spoil a later one.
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

// libcurl could not ask for it; the message names the address by its start
// and its length, and holds no copy of the whole.
TEST_F(CurlTransferTest, RefusesAnAddressTooLongToAskForByItsStart)
{
    const std::string start = address("/long/");
    const std::string target = start + std::string((std::size_t{1} << 20) - start.size(), 'x');
    const std::string message = failure_of(m_transfer, target);
    EXPECT_NE(message.find("its address of 1048576 bytes is longer than a request can be"), std::string::npos)
        << message.substr(0, 2000);
    EXPECT_NE(message.find(start), std::string::npos);
    EXPECT_LT(message.size(), 2000U);
}

// The browser's request, with the cookies it would send to the first host.
BrowserRequest browsers_request()
{
    return {"Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15", "de-DE", {{"first", "crumb"}, {"", "bare"}}};
}

TEST_F(CurlTransferTest, AsksAsTheBrowserAsksWhenGivenItsRequest)
{
    m_transfer.OpenURL(address("/page"), browsers_request());
    m_transfer.OpenURL(address("/latin1"));
    const std::vector<LoopbackSite::Request> log = m_site.requests();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0].user_agent, browsers_request().user_agent);
    EXPECT_EQ(log[0].accept, "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    EXPECT_EQ(log[0].accept_language, "de-DE");
    EXPECT_EQ(log[0].cookie, "first=crumb; bare");
    // Without it, as no browser asks.
    EXPECT_EQ(log[1].user_agent, "");
    EXPECT_EQ(log[1].accept_language, "");
    EXPECT_EQ(log[1].cookie, "");
}

// A cookie whose value would end the header and add one of its own is not sent.
TEST_F(CurlTransferTest, SendsNoCookieThatWouldAddAHeader)
{
    std::string injected;
    m_site.route("/headers", [&injected](const httplib::Request& request, httplib::Response& response) {
        injected = request.get_header_value("X-Injected");
        response.set_content("seen", "text/plain");
    });
    const BrowserRequest request{"", "", {{"a", "crumb\r\nX-Injected: 1"}, {"b", "crumb"}}};
    EXPECT_EQ(m_transfer.OpenURL(address("/headers"), request), "seen");
    EXPECT_EQ(injected, "");
    EXPECT_EQ(m_site.requests().back().cookie, "b=crumb");
}

// A redirect to another host takes none of the first host's cookies, one to
// the same host all of them.
TEST_F(CurlTransferTest, ARedirectCarriesNoCookieToAnotherHost)
{
    m_second.page("/landing", "landed", "text/plain");
    m_site.route("/to-second", [this](const httplib::Request&, httplib::Response& response) {
        response.set_redirect(m_second.address("/landing"));
    });
    EXPECT_EQ(m_transfer.OpenURL(address("/to-second"), browsers_request()), "landed");
    EXPECT_EQ(m_transfer.OpenURL(address("/hop/1"), browsers_request()), "arrived");
    const std::vector<LoopbackSite::Request> landed = m_second.requests();
    ASSERT_EQ(landed.size(), 1U);
    EXPECT_EQ(landed[0].cookie, "");
    EXPECT_EQ(landed[0].user_agent, browsers_request().user_agent);
    const std::vector<LoopbackSite::Request> first = m_site.requests();
    ASSERT_EQ(first.size(), 3U);
    EXPECT_EQ(first[2].path, "/hop/0");
    EXPECT_EQ(first[2].cookie, "first=crumb; bare");
}

// Equal ports mean the second fetch used the first one's connection. The other transfer shows that
// the port does change with a new connection.
TEST_F(CurlTransferTest, KeepsTheConnectionAliveBetweenFetches)
{
    const std::string first = m_transfer.OpenURL(address("/remote-port"));
    const std::string second = m_transfer.OpenURL(address("/remote-port"));
    CurlTransfer other;
    const std::string elsewhere = other.OpenURL(address("/remote-port"));
    EXPECT_EQ(first, second);
    EXPECT_NE(first, elsewhere);
}

// A site on the web (127.0.0.2 stands for it) that sends the transfer on
// into the user's network (127.0.0.3): to a site there, and to a port that
// says whether anything connected to it.
class TransferReachTest : public ::testing::Test {
protected:
    TransferReachTest()
    {
        m_web.page("/page", "on the web", "text/plain");
        m_lan.page("/page", "at home", "text/plain");
        m_web.route("/to-port", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(m_lan_port.address("/reboot"));
        });
        m_web.route("/to-site", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(m_lan.address("/page"));
        });
        m_lan.route("/to-web", [this](const httplib::Request&, httplib::Response& response) {
            response.set_redirect(m_web.address("/page"));
        });
    }

    std::string fetched(std::optional<AddressSpace> page, const std::string& address)
    {
        m_transfer.fetch_within(page);
        try {
            return m_transfer.OpenURL(address);
        } catch (const TransferError& error) {
            return error.what();
        }
    }

    static bool refused(const std::string& fetched) { return fetched.find("user's own network") != std::string::npos; }
    int lan_requests() const { return static_cast<int>(m_lan.requests().size()); }

    LoopbackSite m_web{Scheme::http, "127.0.0.2"};
    LoopbackSite m_lan{Scheme::http, "127.0.0.3"};
    const ListeningPort m_lan_port{"127.0.0.3"};
    LoopbackSite m_local;
    CurlTransfer m_transfer{TransferSettings{.request_timeout = 5s, .connect_timeout = 5s},
                            std::make_shared<LoopbackAsElsewhere>()};
};

TEST_F(TransferReachTest, ConnectsNoDeeperThanThePageItFetchesFor)
{
    EXPECT_TRUE(refused(fetched(AddressSpace::public_network, m_lan_port.address("/reboot"))));
    EXPECT_FALSE(m_lan_port.connected());
    // A name that resolves into the user's own network: here, the machine.
    const std::string by_name = "http://localhost:" + m_local.address("").substr(m_local.address("").rfind(':') + 1);
    m_local.page("/page", "this machine", "text/plain");
    EXPECT_TRUE(refused(fetched(AddressSpace::private_network, by_name + "/page")));
    EXPECT_TRUE(m_local.requests().empty());
    EXPECT_EQ(fetched(AddressSpace::public_network, m_web.address("/page")), "on the web");
    EXPECT_EQ(fetched(AddressSpace::private_network, m_lan.address("/page")), "at home");
    EXPECT_EQ(fetched(AddressSpace::local, by_name + "/page"), "this machine");
}

// Each hop goes no deeper than the one before: a page at home may send the
// transfer out onto the web, and the web may not send it back in.
TEST_F(TransferReachTest, RefusesARedirectFromTheWebIntoTheUsersNetwork)
{
    EXPECT_TRUE(refused(fetched(AddressSpace::public_network, m_web.address("/to-port"))));
    EXPECT_TRUE(refused(fetched(std::nullopt, m_web.address("/to-port"))));
    EXPECT_FALSE(m_lan_port.connected());
    EXPECT_TRUE(refused(fetched(AddressSpace::private_network, m_web.address("/to-site"))));
    EXPECT_EQ(lan_requests(), 0);
    EXPECT_EQ(fetched(std::nullopt, m_lan.address("/to-web")), "on the web");
    EXPECT_EQ(lan_requests(), 1);
}

// A connection kept from a fetch at home carries no request of a fetch for
// a page on the web.
TEST_F(TransferReachTest, RefusesARequestOnAConnectionKeptFromBefore)
{
    ASSERT_EQ(fetched(std::nullopt, m_lan.address("/page")), "at home");
    EXPECT_TRUE(refused(fetched(AddressSpace::public_network, m_lan.address("/page"))));
    EXPECT_EQ(lan_requests(), 1);
}

// A proxy that the environment names is the user's own: libcurl connects
// to it instead of to the page, wherever it lies, and asks it for the page.
TEST(TransferProxyTest, ConnectsToTheProxyThatTheEnvironmentNamesWhereverItLies)
{
    LoopbackSite proxy{Scheme::http, "127.0.0.3"};
    proxy.fallback([](const httplib::Request&, httplib::Response& response) {
        response.set_content("through the proxy", "text/plain");
    });
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    setenv("http_proxy", proxy.address("").c_str(), 1);
    CurlTransfer transfer{TransferSettings{.request_timeout = 5s, .connect_timeout = 5s},
                          std::make_shared<LoopbackAsElsewhere>()};
    transfer.fetch_within(AddressSpace::public_network);
    EXPECT_EQ(transfer.OpenURL("http://127.0.0.2:9/page"), "through the proxy");
    unsetenv("http_proxy");
    ASSERT_EQ(proxy.requests().size(), 1U);
}

TEST(TransferProxyTest, NamesTheHostsOfTheProxiesThatLibcurlTakesFromTheEnvironment)
{
    struct Case {
        const char* variable;
        const char* value;
        std::vector<std::string> hosts;
    } cases[] = {
        {"http_proxy", "http://proxy.lan:3128", {"proxy.lan"}},
        {"https_proxy", "user:secret@10.0.0.1:8080", {"10.0.0.1"}},
        {"ALL_PROXY", "socks5://[fd00::1]:1080/", {"fd00::1"}},
        // libcurl takes no HTTP_PROXY from the environment: a web server's
        // client could set it through its Proxy header.
        {"HTTP_PROXY", "http://proxy.lan:3128", {}},
    };
    for (const char* variable : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "HTTP_PROXY"})
        unsetenv(variable);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.variable);
        setenv(test.variable, test.value, 1);
        EXPECT_EQ(environment_proxy_hosts(), test.hosts);
        unsetenv(test.variable);
    }
}

} // namespace
} // namespace wendaro::testing
