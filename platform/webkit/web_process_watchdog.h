// Ends a web process that stops answering or outgrows its bound, so that
// whatever a page's script does, the walk goes on: the browser then reports
// the load under way as failed, and the next navigation starts a fresh
// process.
#pragma once

#include <webkit/webkit.h>

#include <chrono>
#include <cstddef>
#include <optional>

namespace wendaro {

class WebProcessWatchdog {
public:
    explicit WebProcessWatchdog(WebKitWebView* view);
    ~WebProcessWatchdog();
    WebProcessWatchdog(const WebProcessWatchdog&) = delete;
    WebProcessWatchdog& operator=(const WebProcessWatchdog&) = delete;

    // WebKit's own judgement, which it makes only when it sends the process
    // input or a navigation.
    void responsiveness_changed(bool responsive);
    // The process ended, for whatever reason: nothing it owed is awaited.
    void process_ended();
    // WebKit's web process grows page by page over a long walk, whatever
    // its caches; past a size it is better started afresh.
    bool outgrown() const;

private:
    using Clock = std::chrono::steady_clock;

    static gboolean on_tick(gpointer watchdog);
    static void on_answer(GObject* view, GAsyncResult* result, gpointer watchdog);
    void tick();
    void ask();
    void answered();
    bool silent_too_long(Clock::time_point now) const;
    void end_process();

    WebKitWebView* m_view;
    guint m_ticks;
    GCancellable* m_question = nullptr;
    std::optional<Clock::time_point> m_asked_at;
    std::optional<Clock::time_point> m_unresponsive_since;
    Clock::time_point m_last_answer;
    // What the web processes held of their own at the last tick.
    std::size_t m_own_bytes = 0;
};

} // namespace wendaro
