// Which of the browser's loads complete, and which page each completion
// belongs to. The view reports its top-level load's events in order, but
// not which navigation each is of: a load that the page began just before
// the program navigated may be seen to start, commit and finish only after.
// So the program numbers the pages: each navigation goes to the next; the
// program's own starts once WebKit has asked whether it may go ahead, and a
// document belongs to the page whose load committed it. A load that fails
// before its page comes shows a page that says why, and the two together
// are one completed document.
#pragma once

#include "platform/loads/completion.h"
#include "platform/loads/error_page.h"
#include "walk/platform.h"

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace wendaro {

// A load that failed before its page came: the browser shows the error page
// for it, and the end of that page's load completes it.
struct FailedLoad {
    std::string address;
    FailureReason reason;
    bool operator==(const FailedLoad&) const = default;
};

// What the end of a load brings: nothing (another load replaced it), its
// completion, or first its error page.
using LoadEnd = std::variant<std::monostate, Completion, FailedLoad>;

class LoadTracker {
public:
    // The page the browser is on, or is going to while a navigation is under
    // way. A completion of another page is of one already left.
    PageNumber current_page() const { return m_destination; }
    // Whether a navigation is under way whose document has not come: the
    // page shown is one the browser is leaving.
    bool leaving() const { return m_document != m_destination; }

    void navigated();
    // Whether WebKit has yet to ask about the program's latest navigation:
    // it has not reached the page.
    bool navigation_unasked() const { return m_navigation == Navigation::asked; }
    // A navigation of the page or of one of its frames may go ahead, to
    // address.
    void navigation_decided(std::string_view address);
    void started();
    void redirected() { ++m_redirects; }
    // location: the address of the document that the load committed.
    void committed(std::string_view location);
    // address: the load's own.
    void failed(std::string_view address, FailureReason reason);
    void cancelled(std::string_view address);
    // The program stops the load, which has outlasted its time.
    void stopping_overdue() { m_stopping = true; }
    // location is the view's, view_loading whether the view still loads.
    LoadEnd finished(std::string_view location, bool view_loading);
    // The browser begins to load the error page that finished asked for.
    void showing_error_page() { m_error_page_due = true; }
    // The web process ended during a load, of the address given: the load
    // failed and completes, for the page it was going to.
    Completion process_ended(std::string_view address);
    Completion frame_completed(std::string_view URL) const { return {std::string(URL), m_document}; }

private:
    // How far the program's latest navigation has come: asked for, allowed
    // to go ahead, started (also when there is none).
    enum class Navigation { started, asked, decided };
    struct Failure {
        std::string address;
        bool cancelled;
        FailureReason reason;
    };

    bool shows_error_page(const std::optional<Failure>& failure, bool view_loading, bool error_page_ended) const;
    std::string ended_address(const std::optional<Failure>& failure, std::string_view location) const;

    // Where the latest navigation that may go ahead goes, and where the load
    // under way was going when it started.
    std::string m_decided;
    std::string m_loading;
    PageNumber m_destination = 0;
    PageNumber m_started = 0;
    PageNumber m_document = 0;
    bool m_committed = false;
    int m_redirects = 0;
    bool m_stopping = false;
    // An error page is on its way, or is the load under way.
    bool m_error_page_due = false;
    bool m_loading_error_page = false;
    Navigation m_navigation = Navigation::started;
    std::optional<Failure> m_failure;
};

} // namespace wendaro
