// Start here for the browser's loads: the life of a top-level load, from the
// program's request to its end, and what each end means. The view reports
// its top-level load's events in order, but not which navigation each is
// of: a load that the page began just before the program navigated may be
// seen to start, commit and finish only after. So the program numbers the
// pages: each navigation goes to the next; the program's own starts once
// WebKit has allowed it to go ahead, and a document belongs to the page whose
// load committed it. A load that fails before its page comes shows a page
// that says why, and the two together are one completed document. The
// browser adapter turns WebKit's signals into these events and does what
// the answers say; it keeps no state of a load of its own.
#pragma once

#include "platform/loads/completion.h"
#include "platform/loads/failure_reason.h"

#include <optional>
#include <string>
#include <string_view>

namespace wendaro {

// A load that failed before its page came: the browser shows the page that
// says why for it, at its address, and the end of that page's load
// completes it.
struct FailedLoad {
    std::string address;
    FailureReason reason;
};

class LoadTracker {
public:
    // What the browser does in answer to an event.
    struct Answer {
        enum class Deadline { keep, start, end };

        // A document completed: report it.
        std::optional<Completion> completion = std::nullopt;
        // Load the page that says why this load failed.
        std::optional<FailedLoad> error_page = std::nullopt;
        // The time a top-level load is given: counted afresh, or no more.
        Deadline deadline = Deadline::keep;
        // The program's latest navigation, made again on a fresh web process.
        bool replay = false;
        // Stop the view's load.
        bool stop = false;
    };

    // The page the browser is on, or is going to while a navigation is under
    // way. A completion of another page is of one already left.
    PageNumber current_page() const { return m_current_page; }
    // Whether a navigation is under way whose document has not come: the
    // page shown is one the browser is leaving.
    bool leaving() const { return m_document_page != m_current_page; }
    // Where the browser is: what the view says, but once its web process has
    // ended the page last committed, until another commits. The view then
    // gives the address of a load that never came, or none.
    std::string location(std::string_view view_location) const;
    // The address of the document last committed: the page the browser shows.
    const std::string& shown_page() const { return m_committed_location; }

    // The program navigates. Its load is given its time from now: WebKit
    // may hold it back before it starts.
    Answer requested();
    // WebKit lets a navigation of the page or of one of its frames go ahead,
    // to address.
    void allowed(std::string_view address);
    // A top-level load begins: the program's, the page's own, or the page
    // that says why one failed. Each is given its time from its start.
    Answer started();
    void redirected() { ++m_redirects; }
    // The load's response came, with content or without; the browser shows
    // it, or turns it down, as a download.
    void responded(bool without_content, bool turned_down)
    {
        m_response = without_content ? Response::without_content : turned_down ? Response::download : Response::shown;
    }
    // location: the address of the document that the load committed.
    void committed(std::string_view location);
    // The load of address failed, for reason.
    void failed(std::string_view address, FailureReason reason);
    // The load of address was broken off: its response came without content
    // or was turned down, or the page stopped it before its document came,
    // which WebKit reports so and then never ends.
    Answer interrupted(std::string_view address);
    // The load of address was stopped: by the program, for its time, or by
    // the page.
    void stopped(std::string_view address);
    // The load has outlasted its time: the program stops it, and it ends as
    // a stopped load does.
    Answer overdue();
    // view_loading: whether the view still loads, which it does when another
    // load replaced this one.
    Answer finished(std::string_view view_location, bool view_loading);
    // The web process ended: the load under way failed and completes, for
    // the page it was going to. WebKit reports nothing more of it.
    Answer process_ended(std::string_view view_location, bool view_loading);
    Completion frame_completed(std::string_view URL) const { return {std::string(URL), m_document_page}; }

private:
    // How far the program's latest navigation has come: none waits; WebKit
    // is yet to allow it; it may go ahead, and its load has yet to start.
    enum class Navigation { none, requested, allowed };
    // The top-level load under way.
    enum class Load {
        idle,
        // The page that says why a load failed is asked for, and has yet to start.
        error_page_due,
        // Its document has yet to come.
        provisional,
        committed,
        // The page that says why a load failed.
        error_page,
    };
    // How the load under way ends, before WebKit's end of it comes.
    struct Ending {
        std::string address;
        FailureReason reason;
        bool stopped;
    };
    // What came of the load's response: none yet; one that the view shows; a
    // download, turned down; an answer without content, which WebKit shows
    // nothing of and no one would download.
    enum class Response { none, shown, download, without_content };

    Answer end(const std::optional<Ending>& ending, std::string_view view_location, bool view_loading);
    bool shows_error_page(const std::optional<Ending>& ending, Load load, bool view_loading) const;
    std::string ended_address(const std::optional<Ending>& ending, Load load, std::string_view view_location) const;

    Navigation m_navigation = Navigation::none;
    Load m_load = Load::idle;
    std::optional<Ending> m_ending;
    // The page the browser is on or going to, the page of the load under
    // way, and the page of the document shown.
    PageNumber m_current_page = 0;
    PageNumber m_load_page = 0;
    PageNumber m_document_page = 0;
    // Where the latest navigation allowed goes, and where the load under way
    // was going when it started: an address may be megabytes long, each is
    // held once, as long as needed.
    std::string m_allowed;
    std::string m_loading;
    int m_redirects = 0;
    bool m_overdue = false;
    Response m_response = Response::none;
    // The program's latest navigation may be made again once, on a fresh web
    // process, until WebKit has allowed it.
    bool m_replayable = false;
    std::string m_committed_location;
    bool m_process_ended = false;
};

} // namespace wendaro
