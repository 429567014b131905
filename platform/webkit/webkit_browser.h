// WebBrowser1 over a WebKitWebView, in the safe forms a walk over untrusted
// pages needs: it keeps nothing, writes no file, opens no window, grants no
// permission and answers every script dialog itself.
#pragma once

#include "platform/loads/load_tracker.h"
#include "platform/webkit/frame_reporter.h"
#include "walk/platform.h"

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace wendaro {

using DocumentComplete = std::function<void(const Completion& completion)>;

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
    PageNumber current_page() const { return m_loads.current_page(); }

    void navigate(std::string_view address) override;
    std::string location() const override;
    void show() override;

private:
    friend struct WebKitSignals;
    void load_changed(WebKitLoadEvent event);
    void complete(const std::optional<Completion>& completion) const;

    WebKitNetworkSession* m_session;
    WebKitWebView* m_view;
    Gtk::Widget* m_widget;
    DocumentComplete m_document_complete;
    LoadTracker m_loads;
    FrameReporter m_frames{m_view, [this](std::string_view URL) { complete(m_loads.frame_completed(URL)); }};
};

} // namespace wendaro
