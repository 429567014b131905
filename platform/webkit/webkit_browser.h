// WebBrowser1 over a WebKitWebView, in the safe forms a walk over untrusted
// pages needs: it keeps nothing, writes no file, opens no window, grants no
// permission and answers every script dialog itself.
#pragma once

#include "walk/platform.h"

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <deque>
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

    // Tab into the page; false when the view takes no focus.
    bool focus_page();
    // Whether a key event on its way through the window is one that the page
    // has had and has used to hand the focus on, so that it must go no
    // further. The window asks for every key event, before its widgets.
    bool key_already_used(const Glib::RefPtr<const Gdk::Event>& event);

    void navigate(std::string_view address) override;
    std::string location() const override;
    void show() override;

private:
    friend struct WebKitSignals;
    void load_changed(WebKitLoadEvent event);
    void load_failed(std::string_view address, const GError* error);
    bool page_has_focus() const;

    WebKitNetworkSession* m_session;
    WebKitWebView* m_view;
    Gtk::Widget* m_widget;
    DocumentComplete m_document_complete;
    // A load that another replaced, whether navigate, the page or a click on
    // it started that one, ends without a completion of its own: the load
    // that replaced it reports one.
    bool m_replaced = false;
    // A failed load completes with its own address, the location being still
    // the page before.
    std::optional<std::string> m_failed_address;
    // The latest key events sent to the page, newest last, each with the
    // times the focus had left the page when it was sent: the keys it did
    // not handle come back.
    struct SentKey {
        Glib::RefPtr<const Gdk::Event> event;
        unsigned focus_departures;
    };
    std::deque<SentKey> m_keys_to_page;
    unsigned m_focus_departures = 0;
    Glib::RefPtr<Gtk::EventControllerFocus> m_focus_watch = Gtk::EventControllerFocus::create();
};

} // namespace wendaro
