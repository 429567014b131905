#include "platform/hold/main_loop_hold.h"

#include <glib.h>

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <thread>

namespace wendaro {

void MainLoopHold::run(const std::function<void()>& work)
{
    if (m_held) throw HoldError("hold: a step is already held");
    GMainContext* const context = g_main_context_default();
    std::atomic<bool> done = false;
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        // Also wakes an iteration that has not started blocking yet.
        g_main_context_wakeup(context);
    });
    m_held = true;
    while (!done)
        g_main_context_iteration(context, TRUE);
    worker.join();
    m_held = false;
    if (error) std::rethrow_exception(error);
}

std::string HeldTransfer::OpenURL(std::string_view address)
{
    const std::string copy(address);
    BrowserRequest request = m_browser.request();
    // Shared with the answer, which may come after the fetch has gone without it.
    const auto cookies = std::make_shared<std::promise<std::vector<Cookie>>>();
    std::future<std::vector<Cookie>> read = cookies->get_future();
    m_browser.read_cookies(copy, [cookies](std::vector<Cookie> held) { cookies->set_value(std::move(held)); });
    std::string body;
    m_hold.run([&] {
        if (read.wait_for(m_cookie_wait) == std::future_status::ready) request.cookies = read.get();
        body = m_transfer.OpenURL(copy, request);
    });
    return body;
}

// The pause counts from the call, not from when its thread gets going.
void HeldSleeper::sleep(std::chrono::milliseconds duration)
{
    const Clock::time_point deadline = Clock::now() + duration;
    m_hold.run([&] { m_sleeper.sleep_until(deadline); });
}

} // namespace wendaro
