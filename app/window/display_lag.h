// What the program writes to a control is the control's at once; during a
// step the window shows it a moment later. The step's last writes come right
// after it sends the browser on, and GTK's work on them there and then (a
// redraw, a scroll that lays the window out) would hold up WebKit's answers
// on this thread until the load had left.
#pragma once

#include "app/window/before_next_frame.h"

#include <functional>
#include <utility>
#include <vector>

namespace wendaro {

class DisplayLag {
public:
    // Shows lag while lagging() holds.
    explicit DisplayLag(std::function<bool()> lagging);
    DisplayLag(const DisplayLag&) = delete;
    DisplayLag& operator=(const DisplayLag&) = delete;

    // Runs show at once, or, while lagging or while others wait, after those
    // waiting, within the lag.
    void show(const void* control, std::function<void()> show);
    // Everything waiting, at once: for a control the user goes to.
    void show_waiting();
    // A control's waiting shows, dropped: what they would show is gone.
    void forget(const void* control);

private:
    struct Waiting {
        const void* control;
        std::function<void()> show;
    };

    std::function<bool()> m_lagging;
    std::vector<Waiting> m_waiting;
    BeforeNextFrame m_show_waiting;
};

// A control's shows: at once until it is given a lag; those waiting go with
// the control.
class LaggedShows {
public:
    LaggedShows() = default;
    ~LaggedShows() { forget(); }
    LaggedShows(const LaggedShows&) = delete;
    LaggedShows& operator=(const LaggedShows&) = delete;

    void lag_with(DisplayLag& lag) { m_lag = &lag; }
    void show(std::function<void()> show);
    void show_waiting();
    void forget();

private:
    DisplayLag* m_lag = nullptr;
};

} // namespace wendaro
