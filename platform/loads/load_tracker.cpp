#include "platform/loads/load_tracker.h"

#include <cctype>
#include <utility>

namespace wendaro {
namespace {

// An empty address, or one of WebKit's own "about:" addresses: a load of it
// that commits an empty document has done what it was asked.
bool names_an_empty_document(std::string_view address)
{
    constexpr std::string_view about = "about:";
    if (address.size() < about.size()) return address.empty();
    for (std::size_t i = 0; i < about.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(address[i])) != about[i]) return false;
    return true;
}

} // namespace

void LoadTracker::navigated()
{
    ++m_destination;
    m_navigation = Navigation::asked;
}

void LoadTracker::navigation_decided(std::string_view address)
{
    m_decided = address;
    if (m_navigation == Navigation::asked) m_navigation = Navigation::decided;
}

void LoadTracker::started()
{
    m_loading = m_decided;
    m_committed = false;
    // Begun before WebKit asked about the program's navigation: a load of a
    // page that the program has left.
    if (m_navigation == Navigation::asked) {
        m_started = m_destination - 1;
        return;
    }
    m_started = m_navigation == Navigation::decided ? m_destination : ++m_destination;
    m_navigation = Navigation::started;
}

// WebKit does not even try some addresses (the ports it blocks, such as 1 or
// 6000, and the address 0.0.0.0): it reports no failure, and commits an
// empty document instead. That load committed nothing of its own.
void LoadTracker::committed(std::string_view location)
{
    if (location == "about:blank" && !names_an_empty_document(m_loading)) {
        m_failure = Failure{m_loading, false};
        return;
    }
    m_committed = true;
    m_document = m_started;
}

void LoadTracker::failed(std::string_view address, bool cancelled)
{
    m_failure = Failure{std::string(address), cancelled};
}

// A load that ends completes, also when it failed or was stopped
// (window.stop(), a stream cut short). One cancelled while the view goes on
// loading, or while the program's navigation waits to go ahead, was
// replaced, and the load that replaced it completes instead: when the
// replaced load ends, the view may not yet say that it loads. A load that
// ended before it committed, whether or not WebKit said why, belongs to the
// page it was going to, which shows the document before.
std::optional<Completion> LoadTracker::finished(std::string_view location, bool view_loading)
{
    const std::optional<Failure> failure = std::exchange(m_failure, std::nullopt);
    if (failure && failure->cancelled && (view_loading || m_navigation == Navigation::asked)) return std::nullopt;
    if (!m_committed) m_document = m_started;
    return Completion{ended_address(failure, location), m_document};
}

// The failed load's own address; else, for one that committed nothing,
// where it was going; else the page the browser shows.
std::string LoadTracker::ended_address(const std::optional<Failure>& failure, std::string_view location) const
{
    if (failure) return failure->address;
    return std::string(!m_committed && !m_loading.empty() ? m_loading : location);
}

// WebKit reports nothing more of a load whose process has ended, not even
// the end of one it had reported failed.
Completion LoadTracker::process_ended(std::string_view address)
{
    m_failure.reset();
    return {std::string(address), m_destination};
}

} // namespace wendaro
