#include "platform/fetch/connection_reach.h"

#include "platform/fetch/curl_transfer.h"

#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace wendaro {
namespace {

// "[scheme://][user[:password]@]host[:port]", a host in brackets too.
std::string proxy_host(std::string_view proxy)
{
    if (const std::size_t scheme = proxy.find("://"); scheme != std::string_view::npos) proxy.remove_prefix(scheme + 3);
    if (const std::size_t user = proxy.find('@'); user != std::string_view::npos) proxy.remove_prefix(user + 1);
    if (proxy.starts_with('[')) return std::string(proxy.substr(1, proxy.find(']') - 1));
    return std::string(proxy.substr(0, proxy.find_first_of(":/")));
}

template <typename Value> void set_callback(CURL* easy, CURLoption option, Value value)
{
    if (curl_easy_setopt(easy, option, value) != CURLE_OK)
        throw TransferError("transfer: libcurl cannot watch its connections");
}

} // namespace

void ConnectionReach::watch(CURL* easy)
{
    set_callback(easy, CURLOPT_OPENSOCKETFUNCTION, &open_socket);
    set_callback(easy, CURLOPT_OPENSOCKETDATA, static_cast<void*>(this));
    set_callback(easy, CURLOPT_PREREQFUNCTION, &before_request);
    set_callback(easy, CURLOPT_PREREQDATA, static_cast<void*>(this));
}

void ConnectionReach::begin(std::optional<AddressSpace> page)
{
    m_space = page;
    m_refused = false;
    if (m_proxies) return;
    m_proxies.emplace();
    for (const std::string& host : m_proxy_hosts)
        for (const IpAddress& address : m_resolver->resolve(host))
            m_proxies->push_back(address);
}

// Each address libcurl tries. A socket of its own does not pass on to the
// processes the program starts.
curl_socket_t ConnectionReach::open_socket(void* reach, curlsocktype purpose, curl_sockaddr* address)
{
    if (purpose == CURLSOCKTYPE_IPCXN && !static_cast<ConnectionReach*>(reach)->admits(ip_address_of(&address->addr)))
        return CURL_SOCKET_BAD;
    return socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// The connection a request goes out on, new or kept from a fetch before;
// the fetch may go on from there no deeper than the address it reached.
int ConnectionReach::before_request(void* data, char* primary_ip, char*, int, int)
{
    auto& reach = *static_cast<ConnectionReach*>(data);
    const std::optional<IpAddress> address = parse_ip_address(primary_ip ? primary_ip : "");
    if (reach.is_proxy(address)) return CURL_PREREQFUNC_OK;
    if (!reach.admits(address)) return CURL_PREREQFUNC_ABORT;
    const AddressSpace space = reach.m_spaces->of(*address);
    reach.m_space = reach.m_space ? nearer_the_web(*reach.m_space, space) : space;
    return CURL_PREREQFUNC_OK;
}

// An address that cannot be placed is not admitted.
bool ConnectionReach::admits(const std::optional<IpAddress>& address)
{
    const bool admitted = address && (is_proxy(address) || !m_space || !deeper(m_spaces->of(*address), *m_space));
    if (!admitted) m_refused = true;
    return admitted;
}

bool ConnectionReach::is_proxy(const std::optional<IpAddress>& address) const
{
    return address && m_proxies && std::find(m_proxies->begin(), m_proxies->end(), *address) != m_proxies->end();
}

std::vector<std::string> environment_proxy_hosts()
{
    std::vector<std::string> hosts;
    for (const char* variable : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char* const value = std::getenv(variable);
        if (value && *value) hosts.push_back(proxy_host(value));
    }
    return hosts;
}

} // namespace wendaro
