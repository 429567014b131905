// The hold of a walk step: the fetch and the pause run on a worker thread
// while this thread keeps the GLib main context going, so that the window
// draws the page just loaded instead of freezing.
#pragma once

#include "walk/browser_request.h"
#include "walk/platform.h"

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wendaro {

class HoldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MainLoopHold {
public:
    // Runs work on a worker thread and dispatches the main context until it
    // has ended; rethrows what the work threw. Refuses a hold inside a hold.
    void run(const std::function<void()>& work);

private:
    bool m_held = false;
};

// The transfer, fetching under the hold as the browser asked: the browser's
// session is read on the main loop while the hold lets it run, and the
// fetch, on the worker, sends what it read. A browser that does not answer
// within cookie_wait does not hold the step up: the fetch goes without its
// cookies.
class HeldTransfer final : public Transfer {
public:
    HeldTransfer(BrowserlikeTransfer& transfer, BrowserSession& browser, MainLoopHold& hold,
                 std::chrono::milliseconds cookie_wait = std::chrono::seconds(5))
        : m_transfer(transfer), m_browser(browser), m_hold(hold), m_cookie_wait(cookie_wait)
    {
    }
    std::string OpenURL(std::string_view address) override;

private:
    BrowserlikeTransfer& m_transfer;
    BrowserSession& m_browser;
    MainLoopHold& m_hold;
    std::chrono::milliseconds m_cookie_wait;
};

// The pause, slept under the hold.
class HeldSleeper final : public Sleeper {
public:
    HeldSleeper(Sleeper& sleeper, MainLoopHold& hold) : m_sleeper(sleeper), m_hold(hold) {}
    void sleep(std::chrono::milliseconds duration) override;

private:
    Sleeper& m_sleeper;
    MainLoopHold& m_hold;
};

} // namespace wendaro
