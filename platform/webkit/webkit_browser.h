// WebBrowser1 over a WebKitWebView, in the safe forms a walk over untrusted
// pages needs: it keeps nothing, writes no file, opens no window or dialog,
// grants no permission, answers every script dialog itself, and outlives
// its web process.
#pragma once

#include "platform/webkit/web_process_watchdog.h"
#include "walk/platform.h"

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wendaro {

// URL is the address of the document that completed.
using DocumentComplete = std::function<void(std::string_view URL)>;

class WebKitBrowser final : public Browser {
public:
    WebKitBrowser();
    ~WebKitBrowser() override;
    WebKitBrowser(const WebKitBrowser&) = delete;
    WebKitBrowser& operator=(const WebKitBrowser&) = delete;

    Gtk::Widget& widget() { return *m_widget; }
    // Reported once for each top-level load that ends, also a failed one.
    void on_document_complete(DocumentComplete handler) { m_document_complete = std::move(handler); }

    void navigate(std::string_view address) override;
    std::string location() const override;
    void show() override;

private:
    friend struct WebKitSignals;
    void load_changed(WebKitLoadEvent event);
    void load_failed(std::string_view address, const GError* error);
    void web_process_ended();

    WebKitNetworkSession* m_session;
    WebKitWebContext* m_context;
    WebKitWebView* m_view;
    Gtk::Widget* m_widget;
    WebProcessWatchdog m_watchdog{m_view};
    DocumentComplete m_document_complete;
    // A load that another replaced, whether navigate, the page or a click on
    // it started that one, ends without a completion of its own: the load
    // that replaced it reports one.
    bool m_replaced = false;
    // A failed load completes with its own address, the location being still
    // the page before.
    std::optional<std::string> m_failed_address;
    // The page last committed. Once its web process has ended the view
    // shows no page, yet the location stays that page's until another
    // commits, as after any failed load.
    std::string m_committed_address;
    bool m_process_ended = false;
};

} // namespace wendaro
