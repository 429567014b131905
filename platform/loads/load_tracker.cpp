#include "platform/loads/load_tracker.h"

#include <cctype>
#include <utility>

namespace wendaro {
namespace {

// WebKit follows this many redirects at most, then fails the load with an
// error of no kind it names.
constexpr int redirects_followed = 20;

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
    // An address may be megabytes long: each is held once, as long as needed.
    m_loading = std::exchange(m_decided, {});
    m_committed = false;
    m_redirects = 0;
    m_stopping = false;
    // WebKit asks nothing before it loads an error page; the program's own
    // navigation, once it may go ahead, comes first.
    m_loading_error_page = std::exchange(m_error_page_due, false) && m_navigation == Navigation::started;
    // Begun before WebKit asked about the program's navigation: a load of a
    // page that the program has left.
    if (m_navigation == Navigation::asked) {
        m_started = m_destination - 1;
        return;
    }
    // The error page belongs to the page whose load failed.
    if (m_loading_error_page) return;
    m_started = m_navigation == Navigation::decided ? m_destination : ++m_destination;
    m_navigation = Navigation::started;
}

// WebKit does not even try some addresses (the ports it blocks, such as 1 or
// 6000, and the address 0.0.0.0): it reports no failure, and commits an
// empty document instead. That load committed nothing of its own.
void LoadTracker::committed(std::string_view location)
{
    if (!m_loading_error_page && location == "about:blank" && !names_an_empty_document(m_loading)) {
        m_failure = Failure{m_loading, false, FailureReason::cannot_open};
        return;
    }
    m_committed = true;
    m_document = m_started;
    std::string().swap(m_loading);
}

void LoadTracker::failed(std::string_view address, FailureReason reason)
{
    if (reason == FailureReason::other && m_redirects >= redirects_followed) reason = FailureReason::too_many_redirects;
    m_failure = Failure{std::string(address), false, reason};
}

// By the program, when the load has outlasted its time; else by the page.
void LoadTracker::cancelled(std::string_view address)
{
    m_failure =
        Failure{std::string(address), true, m_stopping ? FailureReason::no_answer : FailureReason::stopped_by_page};
}

// A load that ends completes, also when it failed or was stopped
// (window.stop(), a stream cut short). One cancelled while the view goes on
// loading, or while the program's navigation waits to go ahead, was
// replaced, and the load that replaced it completes instead: when the
// replaced load ends, the view may not yet say that it loads. A load that
// ended before it committed, whether or not WebKit said why, belongs to the
// page it was going to. Where it failed, the error page comes first.
LoadEnd LoadTracker::finished(std::string_view location, bool view_loading)
{
    const std::optional<Failure> failure = std::exchange(m_failure, std::nullopt);
    const bool error_page_ended = std::exchange(m_loading_error_page, false);
    m_stopping = false;
    if (failure && failure->cancelled && (view_loading || m_navigation == Navigation::asked)) return {};
    // Until its error page comes, the document shown is of a page being left.
    if (shows_error_page(failure, view_loading, error_page_ended)) return FailedLoad{failure->address, failure->reason};
    if (!m_committed) m_document = m_started;
    return Completion{ended_address(failure, location), m_document};
}

// Only for the page the browser is on, with no other load on its way, which
// the error page would replace; and an error page that fails shows no other.
// A document that came, though cut short, stays as it came.
bool LoadTracker::shows_error_page(const std::optional<Failure>& failure, bool view_loading,
                                   bool error_page_ended) const
{
    return failure && !m_committed && !error_page_ended && !view_loading && m_navigation == Navigation::started &&
           m_started == m_destination;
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
    m_error_page_due = false;
    m_loading_error_page = false;
    return {std::string(address), m_destination};
}

} // namespace wendaro
