// WebBrowser1 over a WebKitWebView, in the safe forms a walk over untrusted
// pages needs: it keeps nothing, writes no file, opens no window or dialog,
// grants no permission, answers every script dialog itself, and outlives
// its web process. It tells the transfer how it asks for a page.
#pragma once

#include "platform/loads/load_tracker.h"
#include "platform/loads/network_guard.h"
#include "platform/webkit/frame_reporter.h"
#include "platform/webkit/gobject_ptr.h"
#include "platform/webkit/load_deadline.h"
#include "platform/webkit/page_focus.h"
#include "platform/webkit/web_process_watchdog.h"
#include "walk/browser_request.h"
#include "walk/platform.h"
#include "walk/user_acts.h"

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro {

using DocumentComplete = std::function<void(const Completion& completion)>;

class WebKitBrowser final : public Browser, public BrowserSession {
public:
    // Places addresses with the standard spaces and the system's resolver.
    WebKitBrowser();
    WebKitBrowser(std::shared_ptr<const AddressSpaces> spaces, std::shared_ptr<const Resolver> resolver);
    ~WebKitBrowser() override;
    WebKitBrowser(const WebKitBrowser&) = delete;
    WebKitBrowser& operator=(const WebKitBrowser&) = delete;

    Gtk::Widget& widget() { return m_widget; }
    // Reported once for each document that completes: the top-level page's,
    // whose load ends, also failed or stopped, unless another load replaced
    // it; and each frame's. A top-level load that has not ended within
    // Inet1's request time-out is stopped. One that fails before its page
    // comes is shown as a page of the program's own that says why, at the
    // failed address, and completes once that page has loaded.
    void on_document_complete(DocumentComplete handler) { m_document_complete = std::move(handler); }
    // The page the browser is on, or is going to while a navigation is under
    // way.
    PageNumber current_page() const { return m_loads.current_page(); }
    // A link or form that the user follows in the page goes ahead at once,
    // unless a step runs; then, and when it asks for a new window, it is
    // handed to acts as the act that loads it in the view. The program's
    // navigations made while a step runs are the walk's, which go no deeper
    // into the user's own network than the page they leave; the others are
    // the user's, which go anywhere. A navigation refused is shown as a page
    // of the program's own that says why, at the address refused, and
    // completes once that page has loaded.
    void act_through(UserActs& acts) { m_acts = &acts; }
    // The space of the page at address as the browser found it when the walk
    // went there; none for a page of the user's. What the page leads to goes
    // no deeper.
    std::optional<AddressSpace> space_of_page(std::string_view address) const
    {
        return m_network.space_of_page(address);
    }

    // The keyboard focus's way into the page and out of it.
    PageFocus& focus() { return m_focus; }

    void navigate(std::string_view address) override;
    std::string location() const override;
    void show() override;

    BrowserRequest request() const override;
    void read_cookies(std::string_view address, std::function<void(std::vector<Cookie>)> answer) override;

private:
    friend struct WebKitSignals;
    void load_changed(WebKitLoadEvent event);
    void load_failed(std::string_view address, const GError* error);
    // Whether the decision was taken from WebKit, made or held.
    bool decide_navigation(WebKitNavigationPolicyDecision* decision, bool new_window);
    bool decide_response(WebKitResponsePolicyDecision* decision);
    // Whether the user's navigation was taken from WebKit, to be made later.
    bool defer_user_navigation(WebKitNavigationAction* action, bool new_window);
    // Starts the program's load, made by load.
    void start_navigation(std::function<void()> load);
    // Whether decision, of a navigation into the user's own network, was
    // taken from WebKit: refused, or held while its hosts are looked up.
    bool check_network(WebKitPolicyDecision* decision);
    void refuse(WebKitPolicyDecision* decision, const NetworkGuard::Passage& passage);
    void show_refusal(const std::string& address);
    void web_process_ended();
    void act_on(const LoadTracker::Answer& answer);
    std::string view_location() const;

    // The browser asks in it, and so does the transfer.
    std::string m_language;
    GObjectPtr<WebKitNetworkSession> m_session;
    GObjectPtr<WebKitWebContext> m_context;
    GObjectPtr<WebKitWebView> m_view;
    Gtk::Widget& m_widget;
    WebProcessWatchdog m_watchdog{m_view.get()};
    DocumentComplete m_document_complete;
    UserActs* m_acts = nullptr;
    // The program's latest load, made again on a fresh web process when the
    // tracker says so.
    std::function<void()> m_latest_load;
    LoadTracker m_loads;
    std::shared_ptr<const AddressSpaces> m_spaces;
    std::shared_ptr<const Resolver> m_resolver;
    NetworkGuard m_network;
    // Expires with the browser, for the lookups that outlast it.
    std::shared_ptr<char> m_lifetime = std::make_shared<char>();
    LoadDeadline m_deadline{request_time_out, [this] { act_on(m_loads.overdue()); }};
    FrameReporter m_frames{m_view.get(),
                           [this](std::string_view URL) { act_on({.completion = m_loads.frame_completed(URL)}); }};
    PageFocus m_focus{m_view.get(), m_widget};
};

} // namespace wendaro
