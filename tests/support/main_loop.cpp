/*
 * Runs the default GLib main context by hand until a condition holds or nothing is pending, and
 * polls conditions from a timer source on it.
 */
#include "tests/support/main_loop.h"

#include <glib.h>

#include <utility>

namespace wendaro::testing {
namespace {

constexpr guint poll_ms = 5;

struct Pending {
    std::function<bool()> condition;
    std::function<void()> action;
};

gboolean run_if_ready(gpointer data)
{
    const auto* const pending = static_cast<Pending*>(data);
    // Keeps the timer, so the condition is tried again after poll_ms.
    if (!pending->condition()) return G_SOURCE_CONTINUE;
    pending->action();
    return G_SOURCE_REMOVE;
}

} // namespace

bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit, Wake wake_up)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const guint interval = wake_up == Wake::often ? poll_ms : static_cast<guint>(limit.count());
    // The callback does nothing: the timer exists to end the blocking iteration below, so that
    // done and the deadline are looked at again.
    const guint wake = g_timeout_add(interval, +[](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // Checked first, so a condition that already holds iterates nothing.
    bool held = done();
    while (!held && std::chrono::steady_clock::now() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        held = done();
    }
    g_source_remove(wake);
    return held;
}

void settle()
{
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

void run_when(std::function<bool()> condition, std::function<void()> action)
{
    // GLib calls the last function when the source goes, which frees Pending after the action has
    // run.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, poll_ms, run_if_ready, new Pending{std::move(condition), std::move(action)},
        +[](gpointer data) { delete static_cast<Pending*>(data); });
}

} // namespace wendaro::testing
