// The GLib main context of the calling thread, iterated as the window's
// loop would: the hold, the window's tests and the benchmarks wait on it.
#pragma once

#include <chrono>
#include <functional>

namespace wendaro::testing {

// How iterate_until wakes the main context: every few milliseconds, so that
// a condition that another thread changes is seen; or only at the deadline,
// for a condition that the context's own sources change, so that a
// benchmark measures no wake-ups of its own.
enum class Wake { often, at_deadline };

// Iterates the main context until done holds or the time is up, and says
// whether done holds.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20),
                   Wake wake = Wake::often);

// Iterates the main context until nothing is pending.
void settle();

// Runs action once, from the main context, as soon as condition holds; the
// condition is looked at every few milliseconds.
void run_when(std::function<bool()> condition, std::function<void()> action);

} // namespace wendaro::testing
