/*
 * Runs an HTTP or HTTPS server on a thread of its own and answers from a table of handlers that
 * tests may change while it serves. Each request is logged before it is routed; answer then copies
 * the handler for its path under m_mutex and calls it unlocked. Handlers that hold a request back
 * sleep on m_closing until release or the destructor sets a flag and wakes them. The destructor
 * must do so before it joins the server's thread, which would otherwise wait for them without end.
 */
#include "tests/support/loopback_site.h"

#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <stdexcept>

namespace wendaro::testing {
namespace {

// Valid for an hour from now, for 127.0.0.1 by name and by address, so that
// only the trust fails; signed with its own key.
X509* self_signed_certificate(EVP_PKEY* key)
{
    X509* const certificate = X509_new();
    if (!certificate) throw std::runtime_error("test: no certificate for the https site");
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Offsets in seconds from the current time: 0 and 3600.
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* const name = X509_get_subject_name(certificate);
    // A length of -1 has the C string measured; the second -1 appends the entry.
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(certificate, name);
    // Clients that connect to an address look for it among the IP entries here, not in the common
    // name.
    X509_EXTENSION* const address = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, "IP:127.0.0.1");
    X509_add_ext(certificate, address, -1);
    X509_EXTENSION_free(address);
    // The signature covers every field set above, so signing comes last.
    X509_sign(certificate, key, EVP_sha256());
    return certificate;
}

// A key and its certificate, made afresh for each site and kept in memory only.
std::unique_ptr<httplib::Server> self_signed_server()
{
    EVP_PKEY* const key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    if (!key) throw std::runtime_error("test: no key for the https site");
    X509* const certificate = self_signed_certificate(key);
    // The server's context takes references of its own.
    auto server = std::make_unique<httplib::SSLServer>(certificate, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    // The constructor reports a refused certificate or key only through is_valid.
    if (!server->is_valid()) throw std::runtime_error("test: the https site does not start");
    return server;
}

} // namespace

// Returns once the server is running, so that address gives a usable port at once. The server's
// callbacks keep this pointer, so the object must outlive the thread.
LoopbackSite::LoopbackSite(Scheme scheme, std::string host)
    : m_scheme(scheme), m_host(std::move(host)),
      m_server(scheme == Scheme::https ? self_signed_server() : std::make_unique<httplib::Server>())
{
    // Logged on arrival: a page that never ends is requested all the same.
    m_server->set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        log(request);
        // Unhandled lets the request go on to the handler below.
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // One pattern takes every path, and answer does the routing from m_routes, which unlike the
    // server's own table is guarded by m_mutex.
    m_server->Get(".*",
                  [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); });
    // Clients keep their connection for all their requests, and no answer
    // waits on Nagle's algorithm for the client's delayed ACK; a connection
    // left idle does not hold the site's closing for long.
    m_server->set_keep_alive_max_count(100'000);
    m_server->set_keep_alive_timeout(1);
    m_server->set_tcp_nodelay(true);
    // Binding before the thread starts makes the port known here and lets a failure be thrown to
    // the caller.
    m_port = m_server->bind_to_any_port(m_host);
    if (m_port <= 0) throw std::runtime_error("test: no free port on " + m_host);
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop has no effect on a server that is not yet running, so an early destructor would hang in
    // join without this wait.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackSite::~LoopbackSite()
{
    {
        // Set under the mutex, so that a handler between its check of m_closed and its sleep can't
        // miss the notification.
        const std::lock_guard lock(m_mutex);
        m_closed = true;
    }
    m_closing.notify_all();
    // Ends listen_after_bind, which waits for handlers still at work; they were woken just above.
    m_server->stop();
    m_thread.join();
}

std::string LoopbackSite::address(std::string_view path) const
{
    const std::string scheme = m_scheme == Scheme::https ? "https" : "http";
    return scheme + "://" + m_host + ":" + std::to_string(m_port) + std::string(path);
}

// A second route for the same path replaces the first; a request already being answered keeps its
// copy of the old handler.
void LoopbackSite::route(const std::string& path, Handler handler)
{
    const std::lock_guard lock(m_mutex);
    m_routes[path] = std::move(handler);
}

void LoopbackSite::fallback(Handler handler)
{
    const std::lock_guard lock(m_mutex);
    m_fallback = std::move(handler);
}

void LoopbackSite::page(const std::string& path, std::string body, std::string content_type)
{
    // The captured body is const and copied into each response, so the page can be served
    // repeatedly.
    route(path,
          [body = std::move(body), content_type = std::move(content_type)](
              const httplib::Request&, httplib::Response& response) { response.set_content(body, content_type); });
}

void LoopbackSite::attachment(const std::string& path)
{
    route(path, [](const httplib::Request&, httplib::Response& response) {
        response.set_header("Content-Disposition", "attachment; filename=\"walk.bin\"");
        // The explicit length is 2 control bytes and 14 characters of text, 16 in all, without the
        // closing zero.
        response.set_content(std::string("\x01\x02 an attachment", 16), "application/octet-stream");
    });
}

void LoopbackSite::endless(const std::string& path)
{
    route(path, [this](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(m_mutex);
        // The wait gives up the mutex while it sleeps, so other requests are still logged and
        // answered.
        m_closing.wait(lock, [this] { return m_closed; });
        response.set_content("late", "text/plain");
    });
}

void LoopbackSite::endless_to_transfer(const std::string& path, std::string body)
{
    route(path, [this, body = std::move(body)](const httplib::Request& request, httplib::Response& response) {
        // A request with no User-Agent yields an empty string and so waits as well.
        if (request.get_header_value("User-Agent").find("AppleWebKit") == std::string::npos) {
            std::unique_lock lock(m_mutex);
            m_closing.wait(lock, [this] { return m_closed; });
        }
        response.set_content(body, "text/html; charset=utf-8");
    });
}

void LoopbackSite::held(const std::string& path)
{
    route(path, [this](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(m_mutex);
        // m_released is never set back: after release, every held path answers at once, including
        // those routed later.
        m_closing.wait(lock, [this] { return m_closed || m_released; });
        response.set_content("released", "text/plain");
    });
}

void LoopbackSite::release()
{
    {
        const std::lock_guard lock(m_mutex);
        m_released = true;
    }
    // Endless handlers wake here too, find m_closed still false and sleep again.
    m_closing.notify_all();
}

void LoopbackSite::basic_authentication(const std::string& path, std::string body)
{
    route(path, [body = std::move(body)](const httplib::Request&, httplib::Response& response) {
        // Credentials are not looked at, so a repeated request that carries them gets the same
        // 401.
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"Your password, please\"");
        response.set_content(body, "text/html; charset=utf-8");
    });
}

std::vector<LoopbackSite::Request> LoopbackSite::requests() const
{
    const std::lock_guard lock(m_mutex);
    // A copy, which the caller can read while the server goes on logging.
    return m_requests;
}

bool LoopbackSite::requested(std::string_view path, bool by_browser) const
{
    return count(path, by_browser) > 0;
}

int LoopbackSite::fetches_of(std::string_view path) const
{
    return count(path, false);
}

int LoopbackSite::count(std::string_view path, bool by_browser) const
{
    const std::lock_guard lock(m_mutex);
    int requests = 0;
    // With /a logged once from the browser and twice from the transfer, count("/a", false) gives 2
    // and count("/a", true) gives 1.
    for (const Request& request : m_requests)
        requests += request.path == path && request.by_browser() == by_browser ? 1 : 0;
    return requests;
}

void LoopbackSite::log(const httplib::Request& request)
{
    const std::lock_guard lock(m_mutex);
    m_requests.push_back({request.path, request.get_header_value("User-Agent")});
}

// The handler runs outside the lock: an endless page waits on it.
void LoopbackSite::answer(const httplib::Request& request, httplib::Response& response) const
{
    Handler handler;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_routes.find(request.path);
        // Copied, since route may replace the entry once the lock is gone.
        handler = found != m_routes.end() ? found->second : m_fallback;
    }
    // An empty function means neither a route nor a fallback was set.
    if (handler)
        handler(request, response);
    else
        response.status = 404;
}

} // namespace wendaro::testing
