// A day of the walk, by simulation: the real window with the real WebKit,
// the real transfer and the program's own one-second pause, for the minutes
// that WENDARO_SOAK_MINUTES gives, over a loopback web where about one page
// in forty misbehaves (soak_web.h). It prints the steps, the longest times
// between two steps, the memory of the program and all its processes at
// every 500 steps, and how each kind of misbehaving page ended; and fails
// where a figure misses its target. scripts/soak day runs it; without the
// variable it skips.
#include "app/window/form1_window.h"
#include "platform/system/clock_random.h"
#include "platform/system/thread_sleeper.h"
#include "platform/webkit/process_tree.h"
#include "tests/display/widgets.h"
#include "tests/display/x_server.h"
#include "tests/gui/fresh_home.h"
#include "tests/gui/process_memory.h"
#include "tests/gui/runaway_guard.h"
#include "tests/gui/soak_web.h"
#include "tests/support/main_loop.h"
#include "tests/support/pages.h"
#include "walk/status_texts.h"

#include <gtest/gtest.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace wendaro::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double misbehaving_share = 1.0 / 40;
// The targets: the longest a step may take is 60 s of the browser, 60 s
// of the transfer and the pause.
constexpr double longest_gap_target_s = 125;
constexpr std::size_t memory_target = 1'000'000'000;
constexpr std::size_t growth_target = 50'000'000;
constexpr double closing_target_ms = 1000;
// No step for this long is a stall: past the longest a step may take by
// more than a loaded machine adds. The walk is then played on from its
// start page, as its user would, and a run ends after three stalls in a row.
constexpr auto stall_limit = 180s;
constexpr int stalls_that_end_the_run = 3;
constexpr int steps_between_samples = 500;
// Far above what the program lets its processes hold, far below what would
// take the machine.
constexpr std::size_t runaway_memory = std::size_t{6} << 30;

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

std::string fixed(double value, int decimals = 1)
{
    std::ostringstream text;
    text << std::fixed << std::setprecision(decimals) << value;
    return text.str();
}

// Off the main thread: the highest memory at any time, sampled every
// second, and the end of a run whose main loop has stopped, which the main
// thread cannot see for itself.
class Lookout {
public:
    explicit Lookout(pid_t server) : m_server(server)
    {
        m_beat =
            g_timeout_add_seconds(1, +[](gpointer lookout) { return static_cast<Lookout*>(lookout)->beat(); }, this);
        m_thread = std::thread([this] { watch(); });
    }

    ~Lookout()
    {
        m_done = true;
        m_thread.join();
        g_source_remove(m_beat);
    }

    Lookout(const Lookout&) = delete;
    Lookout& operator=(const Lookout&) = delete;

    // What the walk is on, for the peak and for the message of a run that
    // ends here.
    void note(std::string on)
    {
        const std::lock_guard lock(m_mutex);
        m_on = std::move(on);
    }

    std::pair<std::size_t, std::string> peak() const
    {
        const std::lock_guard lock(m_mutex);
        return {m_peak, m_peak_on};
    }

private:
    gboolean beat()
    {
        m_last_beat = Clock::now().time_since_epoch().count();
        return G_SOURCE_CONTINUE;
    }

    void watch()
    {
        while (!m_done) {
            std::this_thread::sleep_for(1s);
            sample();
            const Clock::duration silent = Clock::now().time_since_epoch() - Clock::duration(m_last_beat.load());
            if (silent > stall_limit) end_run(silent);
        }
    }

    void sample()
    {
        const std::size_t resident = resident_now(m_server);
        const std::lock_guard lock(m_mutex);
        if (resident <= m_peak) return;
        m_peak = resident;
        m_peak_on = m_on;
    }

    [[noreturn]] void end_run(Clock::duration silent)
    {
        const std::lock_guard lock(m_mutex);
        std::cout << "day soak: the window's main loop has not run for " << fixed(seconds(silent), 0) << " s, on "
                  << m_on << "; the run ends here" << std::endl;
        for (const pid_t pid : descendants(getpid()))
            kill(pid, SIGKILL);
        std::_Exit(EXIT_FAILURE);
    }

    const pid_t m_server;
    guint m_beat = 0;
    std::atomic<Clock::rep> m_last_beat{Clock::now().time_since_epoch().count()};
    std::atomic<bool> m_done = false;
    mutable std::mutex m_mutex;
    std::string m_on = "the start";
    std::size_t m_peak = 0;
    std::string m_peak_on;
    std::thread m_thread;
};

// The address from its path on, which names the page, as far as it was kept.
std::string_view path_of(std::string_view address)
{
    const std::size_t scheme = address.find("://");
    return address.substr(std::min(address.size(), address.find('/', scheme == address.npos ? 0 : scheme + 3)));
}

// What the browser reported, from the view's own signals, in seconds from
// when the walk sent it to the page. The program hears of a document's
// completion from the page's own load event, as often as not before WebKit
// says "finished".
struct BrowserEvent {
    double at;
    std::string what;
};

constexpr std::string_view committed = "committed";
constexpr std::string_view finished = "finished";
constexpr std::string_view unresponsive = "web process unresponsive";

// A page the walk sent the browser to, from that step (or a press of Play)
// until the walk left it: by its next step, or by Play after a stall.
struct Visit {
    int step;
    std::string kind;
    std::string address_start;
    Clock::time_point began;
    std::optional<double> left_after;
    std::vector<BrowserEvent> events;
    bool load_started = false;
    bool left_by_play = false;

    bool is_of(std::string_view URL) const { return URL.substr(0, address_start.size()) == address_start; }

    // What ended the load otherwise than its completion, before the walk
    // left it.
    const BrowserEvent* failure() const
    {
        for (const BrowserEvent& event : events)
            if (event.what != committed && event.what != finished && event.what != unresponsive &&
                (!left_after || event.at <= *left_after))
                return &event;
        return nullptr;
    }

    std::string ending() const
    {
        const BrowserEvent* const failed = failure();
        const std::string before = failed ? failed->what + ", then " : "";
        if (!left_after) return before + "still under way at the walk's end";
        if (left_by_play) return before + "stalled";
        return failed ? failed->what : "completed";
    }

    // When the ending came: a failure's time, or when the walk left.
    double ended_after() const
    {
        const BrowserEvent* const failed = failure();
        return failed ? failed->at : left_after.value_or(seconds(Clock::now() - began));
    }

    std::optional<double> next_step_after() const { return left_by_play ? std::nullopt : left_after; }

    std::string story() const
    {
        std::string text = ending() + " after " + fixed(ended_after(), 2) + " s (";
        for (const BrowserEvent& event : events)
            text += (&event == &events.front() ? "" : ", ") + event.what + " " + fixed(event.at, 2);
        text += ")";
        return next_step_after() ? text + "; next step after " + fixed(*next_step_after(), 2) + " s" : text;
    }
};

// The walk's steps, as its status label shows them, and a step's parts: its
// own (the fetch, the extraction and the pause) up to the navigation, then
// the browser's up to the next step.
struct Step {
    Clock::time_point began;
    std::optional<Clock::time_point> navigated;
    std::string fetched_kind;
    std::string loaded_kind;
};

std::string termination_text(WebKitWebProcessTerminationReason reason)
{
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        return "web process ended (crashed)";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        return "web process ended (over WebKit's memory limit)";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
        return "web process ended (by the program)";
    }
    return "web process ended";
}

std::string failure_text(const GError* error)
{
    if (!error) return "failed";
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return "stopped";
    return "failed (" + std::string(error->message) + ")";
}

// The walk as it goes, from the window's status label and start address,
// and from the browser's own signals.
class WalkJournal {
public:
    WalkJournal(Form1Window& window, Lookout& lookout)
        : m_label(widget_named<Gtk::Inscription>(window, "Label1")), m_text2(widget_named<Gtk::Entry>(window, "Text2")),
          m_view(WEBKIT_WEB_VIEW(widget_named<Gtk::Widget>(window, "WebBrowser1").gobj())), m_lookout(lookout),
          m_started(Clock::now())
    {
        m_caption = m_label.property_text().signal_changed().connect(sigc::mem_fun(*this, &WalkJournal::caption));
        // Hooks see a signal before any handler: the program's may run a
        // whole step before it returns, or stop the emission.
        hook("load-changed", on_load_changed);
        hook("load-failed", on_load_failed);
        hook("web-process-terminated", on_terminated);
        g_signal_connect(m_view, "notify::is-web-process-responsive", G_CALLBACK(on_responsiveness), this);
    }

    ~WalkJournal() { stop_listening(); }

    WalkJournal(const WalkJournal&) = delete;
    WalkJournal& operator=(const WalkJournal&) = delete;

    int steps() const { return static_cast<int>(m_steps.size()); }
    const std::vector<Step>& step_list() const { return m_steps; }
    const std::vector<Visit>& visits() const { return m_visits; }
    int fresh_processes() const { return m_fresh_processes; }
    double minutes() const { return seconds(Clock::now() - m_started) / 60; }
    std::string caption_now() const { return m_label.get_text(); }

    bool stalled() const { return Clock::now() - m_last_progress > stall_limit; }

    // Before the window goes.
    void stop_listening()
    {
        if (!m_view) return;
        m_caption.disconnect();
        g_signal_handlers_disconnect_by_data(m_view, this);
        for (const auto& [signal, hook] : m_hooks)
            g_signal_remove_emission_hook(signal, hook);
        m_view = nullptr;
    }

    // The walk started again from address by Play, as its user would.
    void play(const std::string& address, Gtk::Widget& button)
    {
        if (!m_visits.empty()) m_visits.back().left_by_play = true;
        close_visit(Clock::now());
        m_text2.set_text(address);
        begin_visit(0, address);
        click(button);
    }

private:
    void caption()
    {
        const Clock::time_point now = Clock::now();
        const std::string caption = m_label.get_text();
        if (caption == status::extracting) {
            close_visit(now);
            m_steps.push_back({now, std::nullopt, m_visits.empty() ? "" : m_visits.back().kind, ""});
        } else if (caption == status::redirecting && !m_steps.empty()) {
            m_steps.back().navigated = now;
            begin_visit(steps(), m_text2.get_text());
            m_steps.back().loaded_kind = m_visits.back().kind;
        }
    }

    void begin_visit(int step, const std::string& address)
    {
        m_last_progress = Clock::now();
        m_visits.push_back({step, SoakWeb::kind_of(address), address.substr(0, 120), m_last_progress, {}, {}});
        m_lookout.note(m_visits.back().kind + " (step " + std::to_string(step) + ")");
    }

    void close_visit(Clock::time_point now)
    {
        m_last_progress = now;
        if (m_visits.empty() || m_visits.back().left_after) return;
        Visit& visit = m_visits.back();
        visit.left_after = seconds(now - visit.began);
        if (visit.kind != SoakWeb::ordinary || visit.left_by_play)
            std::cout << "day soak: minute " << fixed(minutes()) << ", step " << visit.step << ": "
                      << path_of(visit.address_start).substr(0, 60) << ": " << visit.story() << std::endl;
    }

    // The visit of the address, the latest or the one before; without an
    // address, the latest.
    Visit* visit_of(std::optional<std::string_view> URL)
    {
        for (auto visit = m_visits.rbegin(); visit != m_visits.rend() && visit - m_visits.rbegin() < 2; ++visit)
            if (!URL || visit->is_of(*URL)) return &*visit;
        return nullptr;
    }

    void browser_event(std::optional<std::string_view> URL, std::string what)
    {
        if (Visit* const visit = visit_of(URL)) visit->events.push_back({seconds(Clock::now() - visit->began), what});
    }

    // A load's "finished" may come once the next has been asked for, before
    // that one starts, while the view already gives the next one's address.
    void load_changed(WebKitLoadEvent event)
    {
        if (event == WEBKIT_LOAD_STARTED) {
            const char* const URL = webkit_web_view_get_uri(m_view);
            m_loading = URL ? URL : "";
            if (Visit* const visit = visit_of(m_loading)) visit->load_started = true;
        } else if (event == WEBKIT_LOAD_COMMITTED) {
            browser_event(m_loading, std::string(committed));
        } else if (event == WEBKIT_LOAD_FINISHED) {
            browser_event(m_loading, std::string(finished));
        }
    }

    // The program starts a fresh web process between two loads once the old
    // one has grown: that one ends before the next load starts.
    void web_process_ended(WebKitWebProcessTerminationReason reason)
    {
        if (!m_visits.empty() && !m_visits.back().load_started)
            ++m_fresh_processes;
        else
            browser_event(std::nullopt, termination_text(reason));
    }

    void hook(const char* signal, GSignalEmissionHook function)
    {
        const guint id = g_signal_lookup(signal, WEBKIT_TYPE_WEB_VIEW);
        m_hooks.emplace_back(id, g_signal_add_emission_hook(id, 0, function, this, nullptr));
    }

    // The journal, when the signal is its view's.
    static WalkJournal* journal_of(const GValue* values, gpointer data)
    {
        auto* const journal = static_cast<WalkJournal*>(data);
        return g_value_get_object(&values[0]) == journal->m_view ? journal : nullptr;
    }

    static gboolean on_load_changed(GSignalInvocationHint*, guint, const GValue* values, gpointer data)
    {
        if (WalkJournal* const journal = journal_of(values, data))
            journal->load_changed(static_cast<WebKitLoadEvent>(g_value_get_enum(&values[1])));
        return TRUE;
    }

    static gboolean on_load_failed(GSignalInvocationHint*, guint, const GValue* values, gpointer data)
    {
        WalkJournal* const journal = journal_of(values, data);
        if (!journal) return TRUE;
        const char* const URL = g_value_get_string(&values[2]);
        journal->browser_event(URL ? URL : "", failure_text(static_cast<const GError*>(g_value_get_boxed(&values[3]))));
        return TRUE;
    }

    static gboolean on_terminated(GSignalInvocationHint*, guint, const GValue* values, gpointer data)
    {
        if (WalkJournal* const journal = journal_of(values, data))
            journal->web_process_ended(static_cast<WebKitWebProcessTerminationReason>(g_value_get_enum(&values[1])));
        return TRUE;
    }

    static void on_responsiveness(WebKitWebView* view, GParamSpec*, WalkJournal* journal)
    {
        if (!webkit_web_view_get_is_web_process_responsive(view))
            journal->browser_event(std::nullopt, std::string(unresponsive));
    }

    Gtk::Inscription& m_label;
    Gtk::Entry& m_text2;
    WebKitWebView* m_view;
    Lookout& m_lookout;
    const Clock::time_point m_started;
    Clock::time_point m_last_progress = Clock::now();
    sigc::connection m_caption;
    std::vector<std::pair<guint, gulong>> m_hooks;
    std::string m_loading;
    std::vector<Step> m_steps;
    std::vector<Visit> m_visits;
    int m_fresh_processes = 0;
};

struct Sample {
    int step;
    double minute;
    Memory memory;
};

// What the run measured, besides its journal.
struct Figures {
    std::vector<Sample> samples;
    std::size_t peak_at_steps = 0;
    // The kind of page each stall was on.
    std::vector<std::string> stalls;
    bool ended_by_stalls = false;
    Clock::time_point walk_ended;
    double hidden_ms = 0;
    double gone_ms = 0;
};

void print_sample(const Sample& sample)
{
    std::cout << "day soak: step " << sample.step << ", minute " << fixed(sample.minute) << ": resident "
              << megabytes(sample.memory.resident) << ", proportional " << megabytes(sample.memory.proportional)
              << ", web processes " << megabytes(sample.memory.web_processes) << ", the program itself "
              << megabytes(sample.memory.program) << std::endl;
}

void after_step(const WalkJournal& journal, const SoakWeb& web, Figures& figures)
{
    figures.peak_at_steps = std::max(figures.peak_at_steps, resident_now(web.server()));
    if (journal.steps() < steps_between_samples * static_cast<int>(figures.samples.size() + 1)) return;
    figures.samples.push_back({journal.steps(), journal.minutes(), memory_now(web.server())});
    print_sample(figures.samples.back());
}

// Walks until the time is up, or until Play no longer moves the walk on.
void walk_until(Clock::time_point end, Form1Window& window, WalkJournal& journal, const SoakWeb& web, Figures& figures)
{
    Gtk::Widget& play = widget_named<Gtk::Widget>(window, "Play");
    journal.play(web.address(0), play);
    int stalls_in_a_row = 0;
    while (Clock::now() < end) {
        const int before = journal.steps();
        iterate_until(
            [&] {
                return journal.steps() > before || journal.stalled() || Clock::now() >= end ||
                       journal.caption_now() == status::no_luck;
            },
            24h);
        if (journal.steps() > before) {
            stalls_in_a_row = 0;
            after_step(journal, web, figures);
        } else if (journal.stalled() || journal.caption_now() == status::no_luck) {
            figures.stalls.push_back(journal.visits().empty() ? "" : journal.visits().back().kind);
            if (++stalls_in_a_row == stalls_that_end_the_run) {
                figures.ended_by_stalls = true;
                return;
            }
            journal.play(web.address(0), play);
        }
    }
}

struct Gap {
    double seconds;
    std::string text;
};

Gap gap_after(const Step& step, std::size_t number, Clock::time_point next, bool last)
{
    const double length = seconds(next - step.began);
    std::string text =
        fixed(length) + " s after step " + std::to_string(number) + (last ? ", till the walk's end" : "") + ": ";
    if (!step.navigated) return {length, text + "the step navigated nowhere"};
    return {length, text + fixed(seconds(*step.navigated - step.began)) + " s of the step (fetching " +
                        step.fetched_kind + "), then " + fixed(seconds(next - *step.navigated)) +
                        " s of the browser (on " + step.loaded_kind + ")"};
}

// The times from each step to the next, longest first; the last step's
// runs to the walk's end.
std::vector<Gap> longest_gaps(const std::vector<Step>& steps, Clock::time_point end)
{
    std::vector<Gap> gaps;
    for (std::size_t step = 0; step < steps.size(); ++step) {
        const bool last = step + 1 == steps.size();
        gaps.push_back(gap_after(steps[step], step + 1, last ? end : steps[step + 1].began, last));
    }
    std::sort(gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.seconds > b.seconds; });
    return gaps;
}

// For each kind of page, how many visits ended each way and when.
struct Endings {
    struct Way {
        int visits = 0;
        double first = 1e9;
        double last = 0;
        void add(double at)
        {
            ++visits;
            first = std::min(first, at);
            last = std::max(last, at);
        }
    };
    int visits = 0;
    std::map<std::string, Way> ways;
    Way next_steps;
};

std::map<std::string, Endings> endings_by_kind(const std::vector<Visit>& visits)
{
    std::map<std::string, Endings> kinds;
    for (const Visit& visit : visits) {
        Endings& endings = kinds[visit.kind];
        ++endings.visits;
        endings.ways[visit.ending()].add(visit.ended_after());
        if (visit.next_step_after()) endings.next_steps.add(*visit.next_step_after());
    }
    return kinds;
}

std::string range(const Endings::Way& way)
{
    if (way.visits == 0) return "none";
    return way.first == way.last ? fixed(way.first) + " s" : fixed(way.first) + " to " + fixed(way.last) + " s";
}

void print_endings(const std::vector<Visit>& visits)
{
    const std::map<std::string, Endings> kinds = endings_by_kind(visits);
    std::cout << "\n| page | trouble | visits | how the browser ended it (seconds after the walk sent it there) "
                 "| next step after |\n|---|---|---:|---|---|\n";
    std::vector<std::pair<std::string_view, std::string_view>> names = SoakWeb::misbehaviours();
    names.emplace_back(SoakWeb::ordinary, "none");
    for (const auto& [name, trouble] : names) {
        const auto found = kinds.find(std::string(name));
        if (found == kinds.end()) {
            std::cout << "| " << name << " | " << trouble << " | 0 | | |\n";
            continue;
        }
        std::string ways;
        for (const auto& [way, seen] : found->second.ways)
            ways += (ways.empty() ? "" : "; ") + way + ": " + std::to_string(seen.visits) + " (" + range(seen) + ")";
        std::cout << "| " << name << " | " << trouble << " | " << found->second.visits << " | " << ways << " | "
                  << range(found->second.next_steps) << " |\n";
    }
}

void print_memory(const Figures& figures)
{
    std::cout << "\n| step | minute | resident | proportional | web processes | the program itself |\n"
                 "|---:|---:|---:|---:|---:|---:|\n";
    for (const Sample& sample : figures.samples)
        std::cout << "| " << sample.step << " | " << fixed(sample.minute) << " | " << megabytes(sample.memory.resident)
                  << " | " << megabytes(sample.memory.proportional) << " | " << megabytes(sample.memory.web_processes)
                  << " | " << megabytes(sample.memory.program) << " |\n";
}

// From the sample at step 500 to the one at the end, once the run has got
// that far.
std::optional<std::size_t> growth(const Figures& figures)
{
    if (figures.samples.size() < 2) return std::nullopt;
    const std::size_t first = figures.samples.front().memory.resident;
    return figures.samples.back().memory.resident - std::min(first, figures.samples.back().memory.resident);
}

std::string misbehaving_share_text(const std::vector<Visit>& visits)
{
    const auto misbehaving =
        std::count_if(visits.begin(), visits.end(), [](const Visit& visit) { return visit.kind != SoakWeb::ordinary; });
    return std::to_string(misbehaving) + " of " + std::to_string(visits.size()) + " pages visited" +
           (misbehaving > 0
                ? " (one in " + fixed(static_cast<double>(visits.size()) / static_cast<double>(misbehaving)) + ")"
                : "");
}

std::string stalls_text(const Figures& figures)
{
    std::string text = std::to_string(figures.stalls.size());
    for (const std::string& kind : figures.stalls)
        text += (&kind == &figures.stalls.front() ? ": " : ", ") + kind;
    return figures.ended_by_stalls ? text + "; the run ended on them" : text;
}

// A row of the figures against their targets.
struct Row {
    std::string figure;
    std::string target;
    std::string result;
    std::optional<bool> kept;
};

std::vector<Row> rows(const WalkJournal& journal, const Figures& figures, const Lookout& lookout)
{
    const std::vector<Gap> gaps = longest_gaps(journal.step_list(), figures.walk_ended);
    const auto [peak, peak_on] = lookout.peak();
    const std::optional<std::size_t> grown = growth(figures);
    return {
        {"steps", "", std::to_string(journal.steps()) + " in " + fixed(journal.minutes()) + " minutes", {}},
        {"longest time between two steps", "≤ 125 s", gaps.empty() ? "" : gaps.front().text,
         gaps.empty() || gaps.front().seconds <= longest_gap_target_s},
        {"misbehaving pages", "one in forty", misbehaving_share_text(journal.visits()), {}},
        {"stalls (no step for " + std::to_string(stall_limit.count()) + " s; Play pressed)", "none",
         stalls_text(figures), figures.stalls.empty()},
        {"total memory at the steps, highest", "≤ 1 GB", megabytes(figures.peak_at_steps),
         figures.peak_at_steps <= memory_target},
        {"total memory at any time (every second), highest", "", megabytes(peak) + " (on " + peak_on + ")", {}},
        {"growth from step 500 to the end", "≤ 50 MB", grown ? megabytes(*grown) : "no step 500",
         grown ? std::optional<bool>(*grown <= growth_target) : std::nullopt},
        {"the window closes", "< 1 s",
         "hidden after " + fixed(figures.hidden_ms) + " ms, gone after " + fixed(figures.gone_ms) + " ms",
         figures.gone_ms < closing_target_ms},
        {"web processes ended between two loads (a fresh one for the next)",
         "",
         std::to_string(journal.fresh_processes()),
         {}},
    };
}

void print_targets(const std::vector<Row>& report, const std::vector<Gap>& gaps)
{
    std::cout << "\n| figure | target | this run | |\n|---|---|---|---|\n";
    for (const Row& row : report)
        std::cout << "| " << row.figure << " | " << row.target << " | " << row.result << " | "
                  << (row.kept ? (*row.kept ? "met" : "**missed**") : "") << " |\n";
    std::cout << "\nThe longest times between two steps:\n";
    for (std::size_t gap = 0; gap < std::min<std::size_t>(gaps.size(), 5); ++gap)
        std::cout << "- " << gaps[gap].text << "\n";
}

// As a window manager closes it, while the walk waits for the browser: a
// close during a step's fetch or pause ends the process there and then.
void close_between_steps(std::unique_ptr<Form1Window>& window, Figures& figures)
{
    const Gtk::Inscription& label = widget_named<Gtk::Inscription>(*window, "Label1");
    iterate_until([&] { return std::string(label.get_text()) == status::redirecting; }, 130s);
    bool hidden = false;
    window->signal_hide().connect([&hidden] { hidden = true; });
    const Clock::time_point start = Clock::now();
    window->close();
    iterate_until([&] { return hidden; }, 10s);
    figures.hidden_ms = seconds(Clock::now() - start) * 1000;
    window.reset();
    figures.gone_ms = seconds(Clock::now() - start) * 1000;
}

TEST(DaySoak, TheRealWindowWalksADayOfMisbehavingPages)
{
    const char* const minutes = std::getenv("WENDARO_SOAK_MINUTES");
    if (!minutes) GTEST_SKIP() << "scripts/soak day runs it";
    const std::chrono::minutes run_time(std::stoi(minutes));
    const RunawayGuard guard(runaway_memory, run_time + 15min);
    const SoakWeb web(misbehaving_share);
    ThreadSleeper sleeper;
    ClockRandom random;
    auto window = std::make_unique<Form1Window>(sleeper, random);
    window->present();
    ASSERT_TRUE(iterate_until([&] { return window->get_child()->get_width() > 0; }));
    Lookout lookout(web.server());
    WalkJournal journal(*window, lookout);
    Figures figures;
    walk_until(Clock::now() + run_time, *window, journal, web, figures);
    figures.walk_ended = Clock::now();
    if (figures.samples.empty() || figures.samples.back().step != journal.steps())
        figures.samples.push_back({journal.steps(), journal.minutes(), memory_now(web.server())});
    journal.stop_listening();
    close_between_steps(window, figures);

    const std::vector<Row> report = rows(journal, figures, lookout);
    print_targets(report, longest_gaps(journal.step_list(), figures.walk_ended));
    print_memory(figures);
    print_endings(journal.visits());
    std::cout << std::endl;
    for (const Row& row : report)
        if (row.kept) {
            EXPECT_TRUE(*row.kept) << row.figure << ": " << row.result;
        }
    EXPECT_EQ(files_written_under_home("day soak"), Entries{});
}

} // namespace
} // namespace wendaro::testing
