#include "platform/hold/main_loop_hold.h"

#include <glib.h>

#include <sys/prctl.h>

#include <utility>

namespace wendaro {

MainLoopHold::~MainLoopHold()
{
    if (!m_worker.joinable()) return;
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_work_given.notify_one();
    m_worker.join();
}

void MainLoopHold::run(const std::function<void()>& work)
{
    if (m_held) throw HoldError("hold: a step is already held");
    if (!m_worker.joinable()) m_worker = std::thread([this] { serve(); });
    m_done = false;
    m_error = nullptr;
    {
        const std::lock_guard lock(m_mutex);
        m_work = &work;
    }
    m_work_given.notify_one();
    m_held = true;
    GMainContext* const context = g_main_context_default();
    while (!m_done)
        g_main_context_iteration(context, TRUE);
    m_held = false;
    if (m_error) std::rethrow_exception(m_error);
}

void MainLoopHold::serve()
{
    // A sleep may otherwise end up to the kernel's default slack late.
    prctl(PR_SET_TIMERSLACK, 1UL);
    std::unique_lock lock(m_mutex);
    while (true) {
        m_work_given.wait(lock, [this] { return m_work || m_ending; });
        if (m_ending) return;
        const std::function<void()>& work = *std::exchange(m_work, nullptr);
        lock.unlock();
        serve_one(work);
        lock.lock();
    }
}

void MainLoopHold::serve_one(const std::function<void()>& work)
{
    try {
        work();
    } catch (...) {
        m_error = std::current_exception();
    }
    m_done = true;
    // Also wakes an iteration that has not started blocking yet.
    g_main_context_wakeup(g_main_context_default());
}

std::string HeldTransfer::OpenURL(std::string_view address)
{
    const std::string copy(address);
    std::string body;
    m_hold.run([&] { body = m_transfer.OpenURL(copy); });
    return body;
}

void HeldSleeper::sleep(std::chrono::milliseconds duration)
{
    m_hold.run([&] { m_sleeper.sleep(duration); });
}

} // namespace wendaro
