// The GLib main context of the calling thread, iterated as the window's
// loop would: the hold, the window's tests and the benchmarks wait on it.
#pragma once

#include <chrono>
#include <functional>

namespace wendaro::testing {

// Iterates the main context until done holds or the time is up, and says
// whether done holds. The context is woken every few milliseconds, so that
// the deadline holds and a condition that another thread changes is seen.
bool iterate_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20));

// Iterates the main context until nothing is pending.
void settle();

// Runs action once, from the main context, as soon as condition holds; the
// condition is looked at every few milliseconds.
void run_when(std::function<bool()> condition, std::function<void()> action);

} // namespace wendaro::testing
