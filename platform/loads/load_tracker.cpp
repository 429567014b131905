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

std::string LoadTracker::location(std::string_view view_location) const
{
    return m_process_ended ? m_committed_location : std::string(view_location);
}

LoadTracker::Answer LoadTracker::requested()
{
    ++m_current_page;
    m_navigation = Navigation::requested;
    m_replayable = true;
    return {.deadline = Answer::Deadline::start};
}

void LoadTracker::allowed(std::string_view address)
{
    m_allowed = address;
    if (m_navigation != Navigation::requested) return;
    m_navigation = Navigation::allowed;
    m_replayable = false;
}

LoadTracker::Answer LoadTracker::started()
{
    m_loading = std::exchange(m_allowed, {});
    m_redirects = 0;
    m_overdue = false;
    m_response = Response::none;
    // WebKit allows nothing before it loads the page that says why; the
    // program's own navigation, once requested, comes first.
    const bool error_page = m_load == Load::error_page_due && m_navigation == Navigation::none;
    m_load = error_page ? Load::error_page : Load::provisional;
    const Answer answer{.deadline = Answer::Deadline::start};
    // Begun before WebKit allowed the program's navigation: a load of a page
    // that the program has left.
    if (m_navigation == Navigation::requested) {
        m_load_page = m_current_page - 1;
        return answer;
    }
    // The page that says why belongs to the page whose load failed.
    if (error_page) return answer;
    m_load_page = m_navigation == Navigation::allowed ? m_current_page : ++m_current_page;
    m_navigation = Navigation::none;
    return answer;
}

// WebKit does not even try some addresses (the ports it blocks, such as 1 or
// 6000, and the address 0.0.0.0): it reports no failure, and commits an
// empty document instead. That load committed nothing of its own.
void LoadTracker::committed(std::string_view location)
{
    m_committed_location = location;
    m_process_ended = false;
    if (m_load != Load::error_page && location == "about:blank" && !names_an_empty_document(m_loading)) {
        m_ending = Ending{m_loading, FailureReason::cannot_open, false};
        return;
    }
    if (m_load == Load::provisional) m_load = Load::committed;
    m_document_page = m_load_page;
    std::string().swap(m_loading);
}

void LoadTracker::failed(std::string_view address, FailureReason reason)
{
    if (reason == FailureReason::other && m_redirects >= redirects_followed) reason = FailureReason::too_many_redirects;
    m_ending = Ending{std::string(address), reason, false};
}

LoadTracker::Answer LoadTracker::interrupted(std::string_view address)
{
    if (m_response == Response::without_content || m_response == Response::download) {
        failed(address, m_response == Response::without_content ? FailureReason::no_content : FailureReason::download);
        return {};
    }
    return end(Ending{std::string(address), FailureReason::stopped_by_page, true}, address, false);
}

// By the program, when the load has outlasted its time; else by the page.
void LoadTracker::stopped(std::string_view address)
{
    m_ending =
        Ending{std::string(address), m_overdue ? FailureReason::no_answer : FailureReason::stopped_by_page, true};
}

LoadTracker::Answer LoadTracker::overdue()
{
    m_overdue = true;
    return {.stop = true};
}

// A load that ends completes, also when it failed or was stopped
// (window.stop(), a stream cut short). An end that comes while nothing is
// under way is of a load already ended.
LoadTracker::Answer LoadTracker::finished(std::string_view view_location, bool view_loading)
{
    if (m_load == Load::idle || m_load == Load::error_page_due) return {};
    return end(std::exchange(m_ending, std::nullopt), view_location, view_loading);
}

// One replaced while the view goes on loading, or while the program's
// navigation waits to go ahead, completes nothing: the load that replaced it
// completes instead. One that ended before it committed, whether or not
// WebKit said why, belongs to the page it was going to. Where it failed, the
// page that says why comes first.
LoadTracker::Answer LoadTracker::end(const std::optional<Ending>& ending, std::string_view view_location,
                                     bool view_loading)
{
    const Load load = std::exchange(m_load, Load::idle);
    m_overdue = false;
    Answer answer{.deadline = Answer::Deadline::end};
    if (ending && ending->stopped && (view_loading || m_navigation == Navigation::requested)) return answer;
    if (shows_error_page(ending, load, view_loading)) {
        m_load = Load::error_page_due;
        answer.error_page = FailedLoad{ending->address, ending->reason};
        return answer;
    }
    if (load != Load::committed) m_document_page = m_load_page;
    answer.completion = Completion{ended_address(ending, load, view_location), m_document_page};
    return answer;
}

// Only for the page the browser is on, with no other load on its way, which
// the page that says why would replace; and one that fails itself shows no
// other. A document that came, though cut short, stays as it came.
bool LoadTracker::shows_error_page(const std::optional<Ending>& ending, Load load, bool view_loading) const
{
    return ending && load == Load::provisional && !view_loading && m_navigation == Navigation::none &&
           m_load_page == m_current_page;
}

// The failed load's own address; else, for one that committed nothing,
// where it was going; else the page the browser shows.
std::string LoadTracker::ended_address(const std::optional<Ending>& ending, Load load,
                                       std::string_view view_location) const
{
    if (ending) return ending->address;
    return std::string(load == Load::provisional && !m_loading.empty() ? m_loading : view_location);
}

LoadTracker::Answer LoadTracker::process_ended(std::string_view view_location, bool view_loading)
{
    const std::string address = location(view_location);
    m_process_ended = true;
    Answer answer{.deadline = Answer::Deadline::end};
    if (!view_loading) return answer;
    // A load of the program's that a hung process never took up is not the
    // page's: a page that hangs after its load would swallow the next
    // destination and what the user asked for meanwhile. It goes to a fresh
    // process, once.
    if (m_navigation == Navigation::requested && std::exchange(m_replayable, false)) {
        answer.replay = true;
        return answer;
    }
    m_ending.reset();
    m_load = Load::idle;
    answer.completion = Completion{address, m_current_page};
    return answer;
}

} // namespace wendaro
