#include "platform/loads/load_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

using Entries = std::vector<std::string>;

// One of the view's top-level load events, a frame's completion, the end
// of the web process, or the program's navigation, as the browser adapter
// passes them on.
struct Event {
    enum Kind { navigated, decided, started, committed, failed, finished, frame, process_ended } kind;
    // decided: where the navigation goes; committed: the document's; failed,
    // process_ended: the load's; finished: the location; frame: the frame's
    std::string address = "";
    bool cancelled = false;
    bool view_loading = false;
};

const Event navigate{Event::navigated};
const Event decide{Event::decided};
const Event start{Event::started};
const Event commit{Event::committed};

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
    return {Event::finished, std::move(location), false, view_loading};
}

Event cancel(std::string address)
{
    return {Event::failed, std::move(address), true};
}

Event fail(std::string address)
{
    return {Event::failed, std::move(address), false};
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

// Passes the event on as the browser adapter does; the completion it makes, if any.
std::optional<Completion> apply(LoadTracker& loads, const Event& event)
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
    case Event::committed:
        loads.committed(event.address);
        break;
    case Event::failed:
        loads.failed(event.address, event.cancelled);
        break;
    case Event::finished:
        return loads.finished(event.address, event.view_loading);
    case Event::frame:
        return loads.frame_completed(event.address);
    case Event::process_ended:
        return loads.process_ended(event.address);
    }
    return std::nullopt;
}

// The addresses of the completions reported, or only of those that count:
// of the page the browser is on when they come.
Entries completions(const std::vector<Event>& events, bool only_those_that_count)
{
    LoadTracker loads;
    Entries counted;
    for (const Event& event : events) {
        const std::optional<Completion> completion = apply(loads, event);
        if (completion && (!only_those_that_count || completion->page == loads.current_page()))
            counted.push_back(completion->URL);
    }
    return counted;
}

Entries completions_that_count(const std::vector<Event>& events)
{
    return completions(events, true);
}

// The sequences are those WebKitGTK 2.50 reported for the cases named.
// WebKit asks whether each navigation of the page or of a frame may go
// ahead (decide) before the load starts.
TEST(LoadTracker, CompletesEveryDocumentThatEndsOnlyForThePageTheBrowserIsOn)
{
    const std::vector<Event> first = {navigate, decide, start, commit, finish("a")};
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
        {"a load that fails: its own address, the location still the page before",
         after_first({navigate, decide, start, fail("dead"), finish("a")}),
         {"a", "dead"}},
        {"a load that ends before it commits, WebKit saying nothing of why",
         after_first({navigate, decide_to("b"), start, finish("a")}),
         {"a", "b"}},
        {"then the frames of the page before",
         after_first({navigate, decide, start, fail("dead"), finish("a"), frame("f")}),
         {"a", "dead", "f"}},
        {"the page before stopping the program's load before it commits",
         after_first({navigate, decide, start, cancel("b"), finish("a")}),
         {"a", "b"}},
        {"a load to an address that WebKit will not try (a port it blocks): an empty document instead",
         after_first({navigate, decide_to("http://h:1/"), start, commit_of("about:blank"), finish("about:blank")}),
         {"a", "http://h:1/"}},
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

// Of a load that another replaced, nothing is reported at all.
TEST(LoadTracker, ReportsNoCompletionOfALoadThatAnotherReplaced)
{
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
        EXPECT_EQ(completions(test.events, false), test.reported);
    }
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
        {"its load started", {navigate, decide, start}, true},
        {"its document committed", {navigate, decide, start, commit}, false},
        {"its load failed before a document came", {navigate, decide, start, fail("dead"), finish("a")}, false},
        {"the page's own navigation started", {navigate, decide, start, commit, finish("a"), decide, start}, true},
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
