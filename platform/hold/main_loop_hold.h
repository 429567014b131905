// The hold of a walk step: the fetch and the pause run on a worker thread
// while this thread keeps the GLib main context going, so that the window
// draws the page just loaded instead of freezing.
#pragma once

#include "walk/platform.h"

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

// The transfer, fetching under the hold.
class HeldTransfer final : public Transfer {
public:
    HeldTransfer(Transfer& transfer, MainLoopHold& hold) : m_transfer(transfer), m_hold(hold) {}
    std::string OpenURL(std::string_view address) override;

private:
    Transfer& m_transfer;
    MainLoopHold& m_hold;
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
