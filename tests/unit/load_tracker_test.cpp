#include "platform/loads/load_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using Entries = std::vector<std::string>;

// One of the view's top-level load events, a frame's completion, the end
// of the web process, the program's navigation or its stop of a load that
// outlasted its time, as the browser adapter passes them on.
struct Event {
    enum Kind {
        requested,
        allowed,
        started,
        redirected,
        responded,
        committed,
        failed,
        interrupted,
        stopped,
        overdue,
        finished,
        frame,
        process_ended
    } kind;
    // allowed: where the navigation goes; committed: the document's; failed,
    // interrupted, stopped: the load's; finished, process_ended: the view's
    // location; frame: the frame's
    std::string address = "";
    FailureReason reason = FailureReason::refused;
    // finished, process_ended: whether the view still loads; responded:
    // whether the response came without content
    bool flag = false;
};

const Event navigate{Event::requested};
const Event allow{Event::allowed};
const Event start{Event::started};
const Event redirect{Event::redirected};
const Event commit{Event::committed};
const Event stop_overdue{Event::overdue};
// The browser turns a download down; WebKit shows nothing of an answer
// without content.
const Event turn_down_download{Event::responded};
const Event answer_without_content{Event::responded, "", FailureReason::other, true};

Event allow_to(std::string address)
{
    return {Event::allowed, std::move(address)};
}

Event commit_of(std::string location)
{
    return {Event::committed, std::move(location)};
}

Event finish(std::string location, bool view_loading = false)
{
    // The reason has no effect here; it is given only because view_loading comes after it in the
    // aggregate.
    return {Event::finished, std::move(location), FailureReason::other, view_loading};
}

Event stop(std::string address)
{
    return {Event::stopped, std::move(address)};
}

Event interrupt(std::string address)
{
    return {Event::interrupted, std::move(address)};
}

Event fail(std::string address, FailureReason reason = FailureReason::refused)
{
    return {Event::failed, std::move(address), reason};
}

Event frame(std::string URL)
{
    return {Event::frame, std::move(URL)};
}

Event process_ends(std::string location, bool view_loading = true)
{
    return {Event::process_ended, std::move(location), FailureReason::other, view_loading};
}

// What the browser shows for the end of a failed load of address.
std::string error_page_of(std::string_view address, FailureReason reason)
{
    // The prefix keeps a request for an error page apart from the completion of the same address,
    // since both go into one list.
    return "error page of " + std::string(address) + ": " + failure_text(reason);
}

// The event, passed on as the browser adapter passes it; the tracker's answer.
LoadTracker::Answer apply(LoadTracker& loads, const Event& event)
{
    switch (event.kind) {
    case Event::requested:
        return loads.requested();
    case Event::allowed:
        loads.allowed(event.address);
        break;
    case Event::started:
        return loads.started();
    case Event::redirected:
        loads.redirected();
        break;
    case Event::responded:
        loads.responded(event.flag, !event.flag);
        break;
    case Event::committed:
        loads.committed(event.address);
        break;
    case Event::failed:
        loads.failed(event.address, event.reason);
        break;
    case Event::interrupted:
        return loads.interrupted(event.address);
    case Event::stopped:
        loads.stopped(event.address);
        break;
    case Event::overdue:
        return loads.overdue();
    case Event::finished:
        return loads.finished(event.address, event.flag);
    case Event::frame:
        return {.completion = loads.frame_completed(event.address)};
    case Event::process_ended:
        return loads.process_ended(event.address, event.flag);
    }
    return {};
}

// The error pages asked for and the addresses of the completions reported,
// or only of those that count: of the page the browser is on when they come.
Entries ends(const std::vector<Event>& events, bool only_those_that_count)
{
    LoadTracker loads;
    Entries seen;
    for (const Event& event : events) {
        const LoadTracker::Answer answer = apply(loads, event);
        if (answer.error_page) seen.push_back(error_page_of(answer.error_page->address, answer.error_page->reason));
        if (answer.completion && (!only_those_that_count || answer.completion->page == loads.current_page()))
            seen.push_back(answer.completion->URL);
    }
    return seen;
}

// A frame of a page being left may be reported with that page's number or not at all. Both give
// the same list here, so these cases do not fix which of the two happens.
Entries completions_that_count(const std::vector<Event>& events)
{
    return ends(events, true);
}

// The sequences are those WebKitGTK 2.50 reported for the cases named.
// WebKit asks whether each navigation of the page or of a frame may go
// ahead (allow) before the load starts.
TEST(LoadTracker, CompletesEveryDocumentThatEndsOnlyForThePageTheBrowserIsOn)
{
    const std::vector<Event> first = {navigate, allow, start, commit, finish("a")};
    const auto after_first = [&](std::vector<Event> events) {
        events.insert(events.begin(), first.begin(), first.end());
        return events;
    };
    struct Case {
        std::string_view name;
        std::vector<Event> events;
        Entries completions;
    } cases[] = {
        {"a page of the program's", first, {"a"}},
        {"its frames, before it",
         {navigate, allow, start, commit, allow, allow, frame("about:blank"), frame("f1"), frame("f2"), finish("a")},
         {"about:blank", "f1", "f2", "a"}},
        {"a page that stops its load (window.stop())", {navigate, allow, start, commit, stop("a"), finish("a")}, {"a"}},
        {"a page that sends itself elsewhere while it loads",
         {navigate, allow, start, commit, allow, stop("a"), finish("a", true), start, commit, finish("b")},
         {"b"}},
        {"a page that sends itself elsewhere once loaded",
         after_first({allow, start, commit, finish("b")}),
         {"a", "b"}},
        {"the program navigating while a page loads",
         {navigate, allow, start, commit, navigate, allow, stop("a"), finish("b", true), start, commit, finish("b")},
         {"b"}},
        {"a reload of the page's own that starts and ends after the program navigated",
         after_first({allow, navigate, start, commit, finish("a"), allow, start}),
         {"a"}},
        {"the program navigating again before the start of its load is seen",
         after_first({navigate, allow, navigate, start, stop("b"), finish("a"), allow, start, commit, finish("c")}),
         {"a", "c"}},
        {"two navigations at once that start one load",
         after_first({navigate, navigate, allow, allow, start, commit, finish("c")}),
         {"a", "c"}},
        {"a frame that completes once its page is being left",
         after_first({navigate, frame("late"), allow, start, frame("later")}),
         {"a"}},
        {"a load that ends before it commits, WebKit saying nothing of why",
         after_first({navigate, allow_to("b"), start, finish("a")}),
         {"a", "b"}},
        {"the program's own empty document",
         {navigate, allow_to("about:blank"), start, commit_of("about:blank"), finish("about:blank")},
         {"about:blank"}},
        {"a page that sends itself to an empty document",
         after_first({allow_to("about:blank"), start, commit_of("about:blank"), finish("about:blank")}),
         {"a", "about:blank"}},
        // Made again on a fresh process, once: the second end completes it,
        // on the page the browser still shows.
        {"a web process that ends, hung, before WebKit allows the program's load",
         {navigate, allow, start, commit_of("a"), finish("a"), navigate, process_ends("b"), process_ends("b")},
         {"a", "a"}},
        {"a web process that ends while the view loads nothing", after_first({process_ends("a", false)}), {"a"}},
        {"a web process that ends, hung, in the middle of the page's load",
         {navigate, allow, start, commit, process_ends("a")},
         {"a"}},
        {"a load stopped just before its process ends, then the next load",
         after_first({navigate, allow, start, commit, stop("b"), process_ends("b"), navigate, allow, start, commit,
                      finish("c")}),
         {"a", "b", "c"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(completions_that_count(test.events), test.completions);
    }
}

// A load that fails before its page comes shows why, in a page that WebKit
// loads for it without asking; the end of that load completes the failed
// one. A document that came stays as it came.
TEST(LoadTracker, ShowsWhyALoadFailedBeforeItsPageCameAndCompletesItOnce)
{
    const std::vector<Event> first = {navigate, allow, start, commit, finish("a")};
    const auto after_first = [&](std::vector<Event> events) {
        events.insert(events.begin(), first.begin(), first.end());
        return events;
    };
    const std::vector<Event> error_page = {start, commit_of("dead"), finish("dead")};
    const auto then_its_page = [&](std::vector<Event> events) {
        events = after_first(events);
        events.insert(events.end(), error_page.begin(), error_page.end());
        return events;
    };
    const std::vector<Event> twenty_redirects(20, redirect);
    std::vector<Event> redirect_loop = {navigate, allow, start};
    redirect_loop.insert(redirect_loop.end(), twenty_redirects.begin(), twenty_redirects.end());
    redirect_loop.insert(redirect_loop.end(), {fail("dead", FailureReason::other), finish("a")});
    struct Case {
        std::string_view name;
        std::vector<Event> events;
        Entries seen;
    } cases[] = {
        {"the program's load, refused",
         then_its_page({navigate, allow, start, fail("dead"), finish("a")}),
         {"a", error_page_of("dead", FailureReason::refused), "dead"}},
        {"the page's own",
         then_its_page({allow, start, fail("dead", FailureReason::host_not_found), finish("a")}),
         {"a", error_page_of("dead", FailureReason::host_not_found), "dead"}},
        {"a frame of the page before, complete while the error page comes",
         then_its_page({navigate, allow, start, fail("dead"), finish("a"), frame("f")}),
         {"a", error_page_of("dead", FailureReason::refused), "dead"}},
        {"twenty redirects, then an error of no kind named",
         then_its_page(redirect_loop),
         {"a", error_page_of("dead", FailureReason::too_many_redirects), "dead"}},
        {"an error of no kind named, without as many redirects",
         then_its_page({navigate, allow, start, redirect, fail("dead", FailureReason::other), finish("a")}),
         {"a", error_page_of("dead", FailureReason::other), "dead"}},
        {"an address that WebKit will not try (a port it blocks): an empty document instead",
         after_first({navigate, allow_to("http://h:1/"), start, commit_of("about:blank"), finish("about:blank"), start,
                      commit_of("http://h:1/"), finish("http://h:1/")}),
         {"a", error_page_of("http://h:1/", FailureReason::cannot_open), "http://h:1/"}},
        {"stopped by the program, no answer come",
         then_its_page({navigate, allow, start, stop_overdue, stop("dead"), finish("a")}),
         {"a", error_page_of("dead", FailureReason::no_answer), "dead"}},
        {"stopped by the page before",
         then_its_page({navigate, allow, start, stop("dead"), finish("a")}),
         {"a", error_page_of("dead", FailureReason::stopped_by_page), "dead"}},
        {"stopped by the program once its document came",
         after_first({navigate, allow, start, commit, stop_overdue, stop("b"), finish("b")}),
         {"a", "b"}},
        {"cut short once its document came",
         after_first({navigate, allow, start, commit, fail("b", FailureReason::connection_lost), finish("b")}),
         {"a", "b"}},
        {"failed once the program has navigated on",
         after_first({navigate, allow, start, navigate, fail("dead"), finish("a"), allow, start, commit, finish("c")}),
         {"a", "c"}},
        {"the program navigating while the error page comes",
         after_first({navigate, allow, start, fail("dead"), finish("a"), navigate, start, stop("dead"), finish("a"),
                      allow, start, commit, finish("c")}),
         {"a", error_page_of("dead", FailureReason::refused), "c"}},
        {"a response turned down as a download",
         then_its_page({navigate, allow, start, turn_down_download, interrupt("dead"), finish("a")}),
         {"a", error_page_of("dead", FailureReason::download), "dead"}},
        {"an answer without content",
         then_its_page({navigate, allow, start, answer_without_content, interrupt("dead"), finish("a")}),
         {"a", error_page_of("dead", FailureReason::no_content), "dead"}},
        // As the page's script is parsed: WebKit reports the load broken off,
        // and no end of it until the next load begins.
        {"stopped by the page before its document came, nothing turned down",
         then_its_page({navigate, allow, start, interrupt("dead"), finish("dead", true)}),
         {"a", error_page_of("dead", FailureReason::stopped_by_page), "dead"}},
        {"what a load turned down is not the next one's",
         after_first({navigate, allow, start, answer_without_content, interrupt("dead"), finish("a"), start,
                      commit_of("dead"), finish("dead"), navigate, allow, start, interrupt("next")}),
         {"a", error_page_of("dead", FailureReason::no_content), "dead",
          error_page_of("next", FailureReason::stopped_by_page)}},
        {"the error page failing too: no other",
         after_first({navigate, allow, start, fail("dead"), finish("a"), start,
                      fail("dead", FailureReason::cannot_open), finish("a")}),
         {"a", error_page_of("dead", FailureReason::refused), "dead"}},
        {"then the page's own navigation",
         after_first({navigate, allow, start, fail("dead"), finish("a"), start, commit_of("dead"), finish("dead"),
                      allow, start, commit, finish("b")}),
         {"a", error_page_of("dead", FailureReason::refused), "dead", "b"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(completions_that_count(test.events), test.seen);
    }
}

// Of a load that another replaced, nothing is reported at all.
TEST(LoadTracker, ReportsNoCompletionOfALoadThatAnotherReplaced)
{
    struct Case {
        std::string_view name;
        std::vector<Event> events;
        Entries reported;
    } cases[] = {
        {"by the page's own navigation",
         {navigate, allow, start, commit, allow, stop("a"), finish("a", true), start, commit, finish("b")},
         {"b"}},
        {"by the program's, the view loading",
         {navigate, allow, start, commit, navigate, allow, stop("a"), finish("b", true), start, commit, finish("b")},
         {"b"}},
        // The view says it loads nothing until WebKit has let the program's
        // navigation go ahead.
        {"by the program's, before the start of the load it replaced was seen",
         {navigate, allow, navigate, start, stop("a"), finish(""), allow, start, commit, finish("b")},
         {"b"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(ends(test.events, false), test.reported);
    }
}

// The time a load is given counts from the program's request, since WebKit
// may hold a navigation back before its load starts, and afresh from each
// start, so that a page's own navigations have it too; an overdue load is
// stopped; a hung process's navigation goes to a fresh one, once.
TEST(LoadTracker, AnswersWithTheDeadlineTheStopAndTheReplay)
{
    using Deadline = LoadTracker::Answer::Deadline;
    LoadTracker loads;
    EXPECT_EQ(loads.requested().deadline, Deadline::start);
    EXPECT_TRUE(loads.process_ended("b", true).replay);
    const LoadTracker::Answer again = loads.process_ended("b", true);
    EXPECT_FALSE(again.replay);
    EXPECT_EQ(again.deadline, Deadline::end);
    loads.requested();
    loads.allowed("c");
    EXPECT_EQ(loads.started().deadline, Deadline::start);
    EXPECT_TRUE(loads.overdue().stop);
    loads.stopped("c");
    const LoadTracker::Answer end = loads.finished("b", false);
    EXPECT_EQ(end.deadline, Deadline::end);
    ASSERT_TRUE(end.error_page);
    EXPECT_EQ(end.error_page->reason, FailureReason::no_answer);
}

// Once the web process has ended, the view gives the address of the load
// that never came, or none; the browser is still on the page last committed.
TEST(LoadTracker, GivesThePageLastCommittedAsTheLocationOnceTheProcessHasEnded)
{
    LoadTracker loads;
    for (const Event& event : {navigate, allow, start, commit_of("a"), finish("a")})
        apply(loads, event);
    EXPECT_EQ(loads.location("a"), "a");
    apply(loads, navigate);
    apply(loads, process_ends("b", false));
    EXPECT_EQ(loads.location("b"), "a");
    for (const Event& event : {allow, start, commit_of("c")})
        apply(loads, event);
    EXPECT_EQ(loads.location("c"), "c");
}

// A user's click on the page shown, decided once a navigation has begun,
// is one on a page being left.
TEST(LoadTracker, LeavesThePageShownFromANavigationUntilADocumentComes)
{
    struct Case {
        std::string_view name;
        std::vector<Event> events;
        bool leaving;
    } cases[] = {
        {"the program's navigation asked for", {navigate}, true},
        {"its load started", {navigate, allow, start}, true},
        {"its document committed", {navigate, allow, start, commit}, false},
        {"its load failed before a document came: the page that says why comes",
         {navigate, allow, start, fail("dead"), finish("a")},
         true},
        {"that page committed", {navigate, allow, start, fail("dead"), finish("a"), start, commit_of("dead")}, false},
        {"the page's own navigation started", {navigate, allow, start, commit, finish("a"), allow, start}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LoadTracker loads;
        for (const Event& event : test.events)
            apply(loads, event);
        EXPECT_EQ(loads.leaving(), test.leaving);
    }
}

} // namespace
} // namespace wendaro::testing
