// The keyboard focus's round trip through the page: Tab into it starts the
// page's own order afresh, and a Tab past its end goes on to the window's
// next control once, not twice.
#pragma once

#include <gtkmm.h>
#include <webkit/webkit.h>

#include <deque>

namespace wendaro {

class PageFocus {
public:
    PageFocus(WebKitWebView* view, Gtk::Widget& widget);
    ~PageFocus();
    PageFocus(const PageFocus&) = delete;
    PageFocus& operator=(const PageFocus&) = delete;

    // Tab into the page; false when the view takes no focus.
    bool enter();
    // Whether a key event on its way through the window is one that the page
    // has had and has used to hand the focus on, so that it must go no
    // further. The window asks for every key event, before its widgets.
    bool key_already_used(const Glib::RefPtr<const Gdk::Event>& event);

private:
    bool page_has_focus() const;

    WebKitWebView* m_view;
    Gtk::Widget& m_widget;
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
