// A bare WebKitWebView in a shown window, with an ephemeral session of its
// own and nothing of the program's: the floor that the browser itself sets,
// for the benchmarks to set the program beside.
#pragma once

#include <gtkmm.h>

#include <functional>
#include <string>

typedef struct _WebKitNetworkSession WebKitNetworkSession;
typedef struct _WebKitWebView WebKitWebView;

namespace wendaro::testing {

class BareView {
public:
    // finished runs at the end of each top-level load.
    explicit BareView(std::function<void()> finished);
    // Its web process ends with it: a window's watchdog counts every web
    // process that this one started.
    ~BareView();
    BareView(const BareView&) = delete;
    BareView& operator=(const BareView&) = delete;

    void load(const std::string& address);

private:
    std::function<void()> m_finished;
    Gtk::Window m_window;
    WebKitNetworkSession* m_session;
    WebKitWebView* m_view;
};

} // namespace wendaro::testing
