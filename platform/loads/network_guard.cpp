#include "platform/loads/network_guard.h"

#include <algorithm>
#include <utility>

namespace wendaro {
namespace {

// More than the page shown and the loads on their way to it.
constexpr std::size_t pages_kept = 8;

bool is_name(std::string_view host)
{
    return !host.empty() && !parse_ip_address(host);
}

} // namespace

bool NetworkGuard::Passage::needs_lookup() const
{
    return (!from_space && is_name(from_host)) || is_name(to_host);
}

void NetworkGuard::program_navigates(std::string_view address, Initiator who)
{
    m_pending = Pending{host_of(address), who};
}

std::optional<NetworkGuard::Passage> NetworkGuard::passage(const Asked& asked, std::string_view page_address)
{
    const std::string to_host = host_of(asked.address);
    if (asked.users_gesture) {
        users_act(to_host);
        return std::nullopt;
    }
    if (asked.redirect) return passage_from(Passage::Kind::redirect, m_last_hop, asked.address, to_host);
    const std::string page_host = host_of(page_address);
    if (m_pending && m_pending->host == to_host) {
        if (m_pending->who == Initiator::user) {
            users_act(to_host);
            return std::nullopt;
        }
        return passage_from(Passage::Kind::pick, page_host, asked.address, to_host);
    }
    return passage_from(Passage::Kind::page, page_host, asked.address, to_host);
}

NetworkGuard::Spaces NetworkGuard::look_up(const Passage& passage, const AddressSpaces& spaces,
                                           const Resolver& resolver)
{
    const std::optional<AddressSpace> from =
        passage.from_space ? passage.from_space : wendaro::space_of_host(passage.from_host, spaces, resolver);
    return {from.value_or(AddressSpace::public_network), wendaro::space_of_host(passage.to_host, spaces, resolver)};
}

bool NetworkGuard::refuses(const Passage& passage, const Spaces& spaces)
{
    // Placed once, the page stays where it was found.
    if (!passage.from_space && !passage.from_host.empty()) found(passage.from_host, spaces.from);
    if (wendaro::refuses(Initiator::walk, spaces.from, spaces.to)) {
        found(passage.to_host, spaces.from);
        if (passage.kind == Passage::Kind::redirect) m_refused_redirect = passage.address;
        return true;
    }
    // Where nothing could be found, the page lies where the walk came from.
    found(passage.to_host, spaces.to.value_or(spaces.from));
    m_last_hop = passage.to_host;
    return false;
}

std::optional<AddressSpace> NetworkGuard::space_of_page(std::string_view address) const
{
    return found_space(host_of(address));
}

bool NetworkGuard::redirect_refused(std::string_view address)
{
    if (m_refused_redirect.empty() || m_refused_redirect != address) return false;
    m_refused_redirect.clear();
    return true;
}

// What the user asks for goes ahead, and so do its redirects from there;
// nothing the walk found before counts for where the user goes.
void NetworkGuard::users_act(const std::string& host)
{
    m_found.clear();
    m_last_hop = host;
}

// A navigation to an address without a host (about:blank, an address that
// is none) reaches no network and goes ahead; the page it leads to lies
// where the walk came from.
NetworkGuard::Passage NetworkGuard::passage_from(Passage::Kind kind, const std::string& from_host, std::string_view to,
                                                 std::string to_host) const
{
    const std::optional<AddressSpace> from_space = found_space(from_host);
    return {kind, std::string(to), from_space, from_space ? std::string() : from_host, std::move(to_host)};
}

std::optional<AddressSpace> NetworkGuard::found_space(const std::string& host) const
{
    const auto page =
        std::find_if(m_found.begin(), m_found.end(), [&host](const Found& found) { return found.host == host; });
    if (page == m_found.end()) return std::nullopt;
    return page->space;
}

void NetworkGuard::found(const std::string& host, AddressSpace space)
{
    std::erase_if(m_found, [&host](const Found& found) { return found.host == host; });
    m_found.push_front({host, space});
    if (m_found.size() > pages_kept) m_found.pop_back();
}

} // namespace wendaro
