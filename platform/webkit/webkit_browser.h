// WebBrowser1 over a WebKitWebView, in the safe forms a walk over untrusted
// pages needs: it keeps nothing, writes no file, opens no window, grants no
// permission and answers every script dialog itself.
#pragma once

#include "platform/webkit/frame_reporter.h"
#include "walk/platform.h"

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wendaro {

// URL is the address of the document that completed, page the number of the
// page that holds it.
using DocumentComplete = std::function<void(std::string_view URL, PageNumber page)>;

class WebKitBrowser final : public Browser {
public:
    WebKitBrowser();
    ~WebKitBrowser() override;
    WebKitBrowser(const WebKitBrowser&) = delete;
    WebKitBrowser& operator=(const WebKitBrowser&) = delete;

    Gtk::Widget& widget() { return *m_widget; }
    // Reported once for each document that completes: the top-level page's,
    // whose load ends, also failed or stopped, unless another load replaced
    // it; and each frame's.
    void on_document_complete(DocumentComplete handler) { m_document_complete = std::move(handler); }
    // The page the browser is on, or is going to while a navigation is under
    // way.
    PageNumber current_page() const { return m_destination; }

    void navigate(std::string_view address) override;
    std::string location() const override;
    void show() override;

private:
    friend struct WebKitSignals;
    void load_changed(WebKitLoadEvent event);
    void load_finished();
    void load_failed(std::string_view address);
    void frame_complete(std::string_view URL) const;
    void leave_page();

    WebKitNetworkSession* m_session;
    WebKitWebView* m_view;
    Gtk::Widget* m_widget;
    DocumentComplete m_document_complete;
    // The page the browser goes to, and the page whose document it holds:
    // they differ while a navigation is under way.
    PageNumber m_destination = 0;
    PageNumber m_document = 0;
    int m_replaced_loads = 0;
    // A failed load completes with its own address, the location being still
    // the page before.
    std::optional<std::string> m_failed_address;
    FrameReporter m_frames{m_view, [this](std::string_view URL) { frame_complete(URL); }};
};

} // namespace wendaro
