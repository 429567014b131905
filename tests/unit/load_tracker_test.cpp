/*
 * Feeds recorded sequences of load events to a LoadTracker and checks which completions and error
 * pages come out. A case is a list of Event values; apply() turns each into the matching call and
 * ends() collects what the calls bring, as plain text. The tracker has to work out from the order
 * of events alone whether an end belongs to the current load, to one that was replaced or to an
 * error page, so the order within a case matters as much as its events. The last test asks instead
 * whether the shown page is being left.
 */
#include "platform/loads/load_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace wendaro::testing {
namespace {

using Entries = std::vector<std::string>;

// One of the view's top-level load events, a frame's completion, the end
// of the web process, the program's navigation or its stop of a load that
// outlasted its time, as the browser adapter passes them on.
struct Event {
    enum Kind {
        navigated,
        decided,
        started,
        redirected,
        committed,
        failed,
        cancelled,
        stopping,
        finished,
        frame,
        process_ended
    } kind;
    // decided: where the navigation goes; committed: the document's; failed,
    // cancelled, process_ended: the load's; finished: the location; frame:
    // the frame's
    std::string address = "";
    // Passed on for a failed event only; the other kinds ignore it.
    FailureReason reason = FailureReason::refused;
    // Passed on for a finished event only: true when the view is already loading something else as
    // this end is reported.
    bool view_loading = false;
};

// These carry no address, for cases whose outcome does not depend on it. Where it does, decide_to
// and commit_of give one: a load that ends before it commits is reported under the address that
// was decided.
const Event navigate{Event::navigated};
const Event decide{Event::decided};
const Event start{Event::started};
const Event redirect{Event::redirected};
const Event commit{Event::committed};
const Event stop_overdue{Event::stopping};

Event decide_to(std::string address)
{
    return {Event::decided, std::move(address)};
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

Event cancel(std::string address)
{
    return {Event::cancelled, std::move(address)};
}

Event fail(std::string address, FailureReason reason = FailureReason::refused)
{
    return {Event::failed, std::move(address), reason};
}

Event frame(std::string URL)
{
    return {Event::frame, std::move(URL)};
}

// During a load: the browser passes no other end of a process on.
Event process_ends(std::string address)
{
    return {Event::process_ended, std::move(address)};
}

// What the browser shows for the end of a failed load of address.
std::string error_page_of(std::string_view address, FailureReason reason)
{
    // The prefix keeps a request for an error page apart from the completion of the same address,
    // since both go into one list.
    return "error page of " + std::string(address) + ": " + failure_text(reason);
}

// Passes the event on as the browser adapter does, which loads the error
// page that the end of a load asks for; what the event brings, if anything.
LoadEnd apply(LoadTracker& loads, const Event& event)
{
    switch (event.kind) {
    case Event::navigated:
        loads.navigated();
        break;
    case Event::decided:
        loads.navigation_decided(event.address);
        break;
    case Event::started:
        loads.started();
        break;
    case Event::redirected:
        loads.redirected();
        break;
    case Event::committed:
        loads.committed(event.address);
        break;
    case Event::failed:
        loads.failed(event.address, event.reason);
        break;
    case Event::cancelled:
        loads.cancelled(event.address);
        break;
    case Event::stopping:
        loads.stopping_overdue();
        break;
    case Event::finished: {
        LoadEnd end = loads.finished(event.address, event.view_loading);
        // The tracker is told before the next event is applied, because the start that follows is
        // the error page's own. That load comes without a decision, so nothing in the events
        // themselves would set it apart.
        if (std::holds_alternative<FailedLoad>(end)) loads.showing_error_page();
        return end;
    }
    case Event::frame:
        return loads.frame_completed(event.address);
    case Event::process_ended:
        return loads.process_ended(event.address);
    }
    // Reached by the events that only change the tracker's state. The empty result must count as
    // neither a failed load nor a completion, or ends() would report something for each of them.
    return {};
}

// The error pages asked for and the addresses of the completions reported,
// or only of those that count: of the page the browser is on when they come.
Entries ends(const std::vector<Event>& events, bool only_those_that_count)
{
    LoadTracker loads;
    Entries seen;
    for (const Event& event : events) {
        // The page number is compared right after the event that brought the completion, since a
        // later event may move the tracker to another page and make a completion that counted look
        // stale.
        const LoadEnd end = apply(loads, event);
        if (const auto* failed = std::get_if<FailedLoad>(&end))
            seen.push_back(error_page_of(failed->address, failed->reason));
        const auto* completion = std::get_if<Completion>(&end);
        // The filter applies to completions alone; a request for an error page is listed whatever
        // the page.
        if (completion && (!only_those_that_count || completion->page == loads.current_page()))
            seen.push_back(completion->URL);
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
// ahead (decide) before the load starts.
TEST(LoadTracker, CompletesEveryDocumentThatEndsOnlyForThePageTheBrowserIsOn)
{
    const std::vector<Event> first = {navigate, decide, start, commit, finish("a")};
    // Puts the complete load of a in front, which is why the lists expected from such cases begin
    // with a.
    const auto after_first = [&](std::vector<Event> events) {
        events.insert(events.begin(), first.begin(), first.end());
        return events;
    };
    // The view_loading flag separates two similar endings. A page that stops itself gives
    // cancel("a") and finish("a"), and a completes. A page that sends itself elsewhere gives the
    // same cancel, but finish("a", true): another load is under way, so nothing completes until b
    // ends. The location in a finish can mislead as well: when b ends before it commits, the event
    // still says a, and the completion must say b. A load that is cancelled and then loses its
    // process has two ends, yet b is listed once.
    struct Case {
        std::string_view name;
        std::vector<Event> events;
        Entries completions;
    } cases[] = {
        {"a page of the program's", first, {"a"}},
        {"its frames, before it",
         {navigate, decide, start, commit, decide, decide, frame("about:blank"), frame("f1"), frame("f2"), finish("a")},
         {"about:blank", "f1", "f2", "a"}},
        {"a page that stops its load (window.stop())",
         {navigate, decide, start, commit, cancel("a"), finish("a")},
         {"a"}},
        {"a page that sends itself elsewhere while it loads",
         {navigate, decide, start, commit, decide, cancel("a"), finish("a", true), start, commit, finish("b")},
         {"b"}},
        {"a page that sends itself elsewhere once loaded",
         after_first({decide, start, commit, finish("b")}),
         {"a", "b"}},
        {"the program navigating while a page loads",
         {navigate, decide, start, commit, navigate, decide, cancel("a"), finish("b", true), start, commit,
          finish("b")},
         {"b"}},
        {"a reload of the page's own that starts and ends after the program navigated",
         after_first({decide, navigate, start, commit, finish("a"), decide, start}),
         {"a"}},
        {"the program navigating again before the start of its load is seen",
         after_first({navigate, decide, navigate, start, cancel("b"), finish("a"), decide, start, commit, finish("c")}),
         {"a", "c"}},
        {"two navigations at once that start one load",
         after_first({navigate, navigate, decide, decide, start, commit, finish("c")}),
         {"a", "c"}},
        {"a frame that completes once its page is being left",
         after_first({navigate, frame("late"), decide, start, frame("later")}),
         {"a"}},
        {"a load that ends before it commits, WebKit saying nothing of why",
         after_first({navigate, decide_to("b"), start, finish("a")}),
         {"a", "b"}},
        {"the program's own empty document",
         {navigate, decide_to("about:blank"), start, commit_of("about:blank"), finish("about:blank")},
         {"about:blank"}},
        {"a page that sends itself to an empty document",
         after_first({decide_to("about:blank"), start, commit_of("about:blank"), finish("about:blank")}),
         {"a", "about:blank"}},
        {"a web process that ends, hung, before WebKit asks about the program's load",
         after_first({navigate, process_ends("b")}),
         {"a", "b"}},
        {"a web process that ends, hung, in the middle of the page's load",
         {navigate, decide, start, commit, process_ends("a")},
         {"a"}},
        {"a load stopped just before its process ends, then the next load",
         after_first({navigate, decide, start, commit, cancel("b"), process_ends("b"), navigate, decide, start, commit,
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
    const std::vector<Event> first = {navigate, decide, start, commit, finish("a")};
    const auto after_first = [&](std::vector<Event> events) {
        events.insert(events.begin(), first.begin(), first.end());
        return events;
    };
    // The load of the error page has no decide, and it commits under the failed address, so its
    // end yields the completion of dead.
    const std::vector<Event> error_page = {start, commit_of("dead"), finish("dead")};
    // Builds a full sequence: page a loaded, then the failing load given, then the error page's
    // load. The expected list follows the same order: a, the request for the error page, dead.
    const auto then_its_page = [&](std::vector<Event> events) {
        events = after_first(events);
        events.insert(events.end(), error_page.begin(), error_page.end());
        return events;
    };
    const std::vector<Event> twenty_redirects(20, redirect);
    // The failure has no named reason, so the count of redirects has to supply one: after twenty
    // it becomes too_many_redirects, while the case with a single redirect keeps other. The finish
    // names a, the page still shown, so the failed address has to come from the failure event.
    std::vector<Event> redirect_loop = {navigate, decide, start};
    redirect_loop.insert(redirect_loop.end(), twenty_redirects.begin(), twenty_redirects.end());
    redirect_loop.insert(redirect_loop.end(), {fail("dead", FailureReason::other), finish("a")});
    struct Case {
        std::string_view name;
        std::vector<Event> events;
        Entries seen;
    } cases[] = {
        {"the program's load, refused",
         then_its_page({navigate, decide, start, fail("dead"), finish("a")}),
         {"a", error_page_of("dead", FailureReason::refused), "dead"}},
        {"the page's own",
         then_its_page({decide, start, fail("dead", FailureReason::host_not_found), finish("a")}),
         {"a", error_page_of("dead", FailureReason::host_not_found), "dead"}},
        {"a frame of the page before, complete while the error page comes",
         then_its_page({navigate, decide, start, fail("dead"), finish("a"), frame("f")}),
         {"a", error_page_of("dead", FailureReason::refused), "dead"}},
        {"twenty redirects, then an error of no kind named",
         then_its_page(redirect_loop),
         {"a", error_page_of("dead", FailureReason::too_many_redirects), "dead"}},
        {"an error of no kind named, without as many redirects",
         then_its_page({navigate, decide, start, redirect, fail("dead", FailureReason::other), finish("a")}),
         {"a", error_page_of("dead", FailureReason::other), "dead"}},
        {"an address that WebKit will not try (a port it blocks): an empty document instead",
         after_first({navigate, decide_to("http://h:1/"), start, commit_of("about:blank"), finish("about:blank"), start,
                      commit_of("http://h:1/"), finish("http://h:1/")}),
         {"a", error_page_of("http://h:1/", FailureReason::cannot_open), "http://h:1/"}},
        {"stopped by the program, no answer come",
         then_its_page({navigate, decide, start, stop_overdue, cancel("dead"), finish("a")}),
         {"a", error_page_of("dead", FailureReason::no_answer), "dead"}},
        {"stopped by the page before",
         then_its_page({navigate, decide, start, cancel("dead"), finish("a")}),
         {"a", error_page_of("dead", FailureReason::stopped_by_page), "dead"}},
        {"stopped by the program once its document came",
         after_first({navigate, decide, start, commit, stop_overdue, cancel("b"), finish("b")}),
         {"a", "b"}},
        {"cut short once its document came",
         after_first({navigate, decide, start, commit, fail("b", FailureReason::connection_lost), finish("b")}),
         {"a", "b"}},
        {"failed once the program has navigated on",
         after_first(
             {navigate, decide, start, navigate, fail("dead"), finish("a"), decide, start, commit, finish("c")}),
         {"a", "c"}},
        {"the program navigating while the error page comes",
         after_first({navigate, decide, start, fail("dead"), finish("a"), navigate, start, cancel("dead"), finish("a"),
                      decide, start, commit, finish("c")}),
         {"a", error_page_of("dead", FailureReason::refused), "c"}},
        {"the error page failing too: no other",
         after_first({navigate, decide, start, fail("dead"), finish("a"), start,
                      fail("dead", FailureReason::cannot_open), finish("a")}),
         {"a", error_page_of("dead", FailureReason::refused), "dead"}},
        {"then the page's own navigation",
         after_first({navigate, decide, start, fail("dead"), finish("a"), start, commit_of("dead"), finish("dead"),
                      decide, start, commit, finish("b")}),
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
    // These lists hold every completion the tracker returns, including those with an old page
    // number, so a replaced load has to bring none at all. In the third case the flag is no help:
    // finish("") comes with view_loading false, and only the navigation made before that load
    // started shows that it was replaced.
    struct Case {
        std::string_view name;
        std::vector<Event> events;
        Entries reported;
    } cases[] = {
        {"by the page's own navigation",
         {navigate, decide, start, commit, decide, cancel("a"), finish("a", true), start, commit, finish("b")},
         {"b"}},
        {"by the program's, the view loading",
         {navigate, decide, start, commit, navigate, decide, cancel("a"), finish("b", true), start, commit,
          finish("b")},
         {"b"}},
        // The view says it loads nothing until WebKit has let the program's
        // navigation go ahead.
        {"by the program's, before the start of the load it replaced was seen",
         {navigate, decide, navigate, start, cancel("a"), finish(""), decide, start, commit, finish("b")},
         {"b"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Passing false turns the page filter off; with it on, a stale completion would be dropped
        // here and the test would still pass.
        EXPECT_EQ(ends(test.events, false), test.reported);
    }
}

// A user's click on the page shown, decided once a navigation has begun,
// is one on a page being left.
TEST(LoadTracker, LeavesThePageShownFromANavigationUntilADocumentComes)
{
    // The answer turns true with the program's navigation or the start of the page's own, and
    // false again with a commit. A failure does not end it: after fail("dead") and finish("a") the
    // old page is still being left, until the error page commits.
    struct Case {
        std::string_view name;
        std::vector<Event> events;
        bool leaving;
    } cases[] = {
        {"the program's navigation asked for", {navigate}, true},
        {"its load started", {navigate, decide, start}, true},
        {"its document committed", {navigate, decide, start, commit}, false},
        {"its load failed before a document came: the page that says why comes",
         {navigate, decide, start, fail("dead"), finish("a")},
         true},
        {"that page committed", {navigate, decide, start, fail("dead"), finish("a"), start, commit_of("dead")}, false},
        {"the page's own navigation started", {navigate, decide, start, commit, finish("a"), decide, start}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LoadTracker loads;
        // The results are not needed, but apply() also announces an error page to the tracker,
        // which the two cases with a failed load depend on.
        for (const Event& event : test.events)
            apply(loads, event);
        EXPECT_EQ(loads.leaving(), test.leaving);
    }
}

} // namespace
} // namespace wendaro::testing
