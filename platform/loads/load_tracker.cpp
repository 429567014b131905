#include "platform/loads/load_tracker.h"

#include <utility>

namespace wendaro {

void LoadTracker::navigated()
{
    ++m_destination;
    m_navigation = Navigation::asked;
}

void LoadTracker::navigation_decided()
{
    if (m_navigation == Navigation::asked) m_navigation = Navigation::decided;
}

void LoadTracker::started()
{
    // Begun before WebKit asked about the program's navigation: a load of a
    // page that the program has left.
    if (m_navigation == Navigation::asked) {
        m_started = m_destination - 1;
        return;
    }
    m_started = m_navigation == Navigation::decided ? m_destination : ++m_destination;
    m_navigation = Navigation::started;
}

void LoadTracker::committed()
{
    m_document = m_started;
}

void LoadTracker::failed(std::string_view address, bool cancelled, bool provisional)
{
    m_failure = Failure{std::string(address), cancelled, provisional};
}

// A load that ends completes, also when it failed or was stopped
// (window.stop(), a stream cut short). One cancelled while the view goes on
// loading was replaced, and the load that replaced it completes instead. A
// load that failed before it committed belongs to the page it was going to,
// which shows the document before.
std::optional<Completion> LoadTracker::finished(std::string_view location, bool view_loading)
{
    const std::optional<Failure> failure = std::exchange(m_failure, std::nullopt);
    if (failure && failure->cancelled && view_loading) return std::nullopt;
    if (failure && failure->provisional) m_document = m_started;
    return Completion{failure ? failure->address : std::string(location), m_document};
}

// WebKit reports nothing more of a load whose process has ended, not even
// the end of one it had reported failed.
Completion LoadTracker::process_ended(std::string_view address)
{
    m_failure.reset();
    return {std::string(address), m_destination};
}

} // namespace wendaro
