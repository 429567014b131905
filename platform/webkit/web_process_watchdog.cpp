#include "platform/webkit/web_process_watchdog.h"

#include "platform/webkit/process_tree.h"

#include <unistd.h>

#include <cstddef>

namespace wendaro {
namespace {

using namespace std::chrono_literals;

// An ordinary page keeps its process busy for a second or two at most; a
// process that has not answered for 5 s is taken for hung, even one laying
// out a page of tens of megabytes. Any longer and the walk's user would be
// left looking at a stopped walk.
constexpr auto patience = 5s;
// WebKit calls a process unresponsive once it has waited this long for it.
constexpr auto webkit_waits = 3s;
// While a load is under way the watchdog asks the process itself, since a
// page that hangs in the middle of its own load is sent nothing by WebKit.
constexpr auto asking_interval = 1s;
constexpr auto tick_interval = 100ms;
// What the web processes may hold of their own. Above WebKit's own limit:
// that limit is checked on the process's main thread, which a script
// allocating in one long loop never lets run. At the 2 GB/s such a script
// reaches, a tick lets it add about 200 MB.
constexpr std::size_t memory_limit = std::size_t{1536} << 20;
// A fresh web process holds 70 to 100 MB of its own, and about 1 MB more
// with each page of an ordinary walk, whatever its caches. Renewed at this
// size, the program and all its processes stay well under 1 GB over a long
// walk (bench/README.md).
constexpr std::size_t renewal_size = std::size_t{200} << 20;
// An empty script, in a world of the program's own that no page can see.
constexpr const char* question = "0";
constexpr const char* question_world = "wendaro-watchdog";

std::size_t web_processes_own_bytes()
{
    std::size_t total = 0;
    for (const pid_t pid : descendants(getpid()))
        if (is_web_process(pid)) total += own_resident_bytes(pid);
    return total;
}

} // namespace

WebProcessWatchdog::WebProcessWatchdog(WebKitWebView* view)
    : m_view(view), m_ticks(g_timeout_add(static_cast<guint>(tick_interval.count()), on_tick, this)),
      m_last_answer(Clock::now())
{
}

WebProcessWatchdog::~WebProcessWatchdog()
{
    g_source_remove(m_ticks);
    process_ended();
}

void WebProcessWatchdog::responsiveness_changed(bool responsive)
{
    if (responsive)
        m_unresponsive_since.reset();
    else if (!m_unresponsive_since)
        m_unresponsive_since = Clock::now();
}

void WebProcessWatchdog::process_ended()
{
    if (m_question) {
        g_cancellable_cancel(m_question);
        g_clear_object(&m_question);
    }
    m_asked_at.reset();
    m_unresponsive_since.reset();
    m_last_answer = Clock::now();
    m_own_bytes = 0;
}

// As the last tick found it: reading the processes' memory takes a good part
// of a millisecond, and a navigation asks on the way to the browser's request.
bool WebProcessWatchdog::outgrown() const
{
    return m_own_bytes > renewal_size;
}

gboolean WebProcessWatchdog::on_tick(gpointer watchdog)
{
    static_cast<WebProcessWatchdog*>(watchdog)->tick();
    return G_SOURCE_CONTINUE;
}

void WebProcessWatchdog::tick()
{
    const Clock::time_point now = Clock::now();
    m_own_bytes = web_processes_own_bytes();
    if (silent_too_long(now) || m_own_bytes > memory_limit) {
        end_process();
        return;
    }
    if (webkit_web_view_is_loading(m_view) && !m_asked_at && now - m_last_answer >= asking_interval) ask();
}

bool WebProcessWatchdog::silent_too_long(Clock::time_point now) const
{
    return (m_asked_at && now - *m_asked_at >= patience) ||
           (m_unresponsive_since && now - *m_unresponsive_since >= patience - webkit_waits);
}

void WebProcessWatchdog::ask()
{
    m_asked_at = Clock::now();
    m_question = g_cancellable_new();
    webkit_web_view_evaluate_javascript(m_view, question, -1, question_world, nullptr, m_question, on_answer, this);
}

// A cancelled question belongs to a process that has ended, or to a
// watchdog that is gone: watchdog is not touched then.
void WebProcessWatchdog::on_answer(GObject* view, GAsyncResult* result, gpointer watchdog)
{
    GError* error = nullptr;
    JSCValue* const value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    if (value) g_object_unref(value);
    if (!cancelled) static_cast<WebProcessWatchdog*>(watchdog)->answered();
}

void WebProcessWatchdog::answered()
{
    g_clear_object(&m_question);
    m_asked_at.reset();
    m_last_answer = Clock::now();
}

// The view reports the end as web-process-terminated, whose handler resets
// the watchdog.
void WebProcessWatchdog::end_process()
{
    process_ended();
    webkit_web_view_terminate_web_process(m_view);
}

} // namespace wendaro
