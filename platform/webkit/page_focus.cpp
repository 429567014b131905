#include "platform/webkit/page_focus.h"

#include "platform/webkit/frame_reporter.h"

#include <algorithm>

namespace wendaro {
namespace {

// More than the page can have unanswered at a time: it answers each key in
// the order sent.
constexpr std::size_t keys_kept = 16;

} // namespace

PageFocus::PageFocus(WebKitWebView* view, Gtk::Widget& widget) : m_view(view), m_widget(widget)
{
    m_focus_watch->signal_leave().connect([this] { ++m_focus_departures; });
    m_widget.add_controller(m_focus_watch);
}

PageFocus::~PageFocus()
{
    m_widget.remove_controller(m_focus_watch);
}

// The view takes the focus, and the element the page last held focused
// lets it go: the page's own Tab order then starts afresh, from its first
// element going forward and its last going back, as the page is entered
// from either side. Going past its end, the page hands the Tab on to the
// window, which moves to the next control.
bool PageFocus::enter()
{
    if (!m_widget.grab_focus()) return false;
    webkit_web_view_evaluate_javascript(m_view, "document.activeElement?.blur();", -1, program_world, nullptr, nullptr,
                                        nullptr, nullptr);
    return true;
}

// WebKit sends a key the page did not handle through the window again, for
// the window's own keys. A Tab past the page's last element both hands the
// focus on to the next control and comes back unhandled: let through, it
// would move the focus a second time. So a key that comes back after the
// focus has left the page has done its work, however late it comes.
bool PageFocus::key_already_used(const Glib::RefPtr<const Gdk::Event>& event)
{
    const auto sent = std::find_if(m_keys_to_page.begin(), m_keys_to_page.end(),
                                   [&event](const SentKey& key) { return key.event->gobj() == event->gobj(); });
    if (sent != m_keys_to_page.end()) {
        const bool focus_left = sent->focus_departures != m_focus_departures;
        m_keys_to_page.erase(sent);
        return focus_left;
    }
    if (!page_has_focus()) return false;
    m_keys_to_page.push_back({event, m_focus_departures});
    if (m_keys_to_page.size() > keys_kept) m_keys_to_page.pop_front();
    return false;
}

bool PageFocus::page_has_focus() const
{
    GtkWidget* const focus = gtk_root_get_focus(gtk_widget_get_root(m_widget.gobj()));
    return focus && (focus == m_widget.gobj() || gtk_widget_is_ancestor(focus, m_widget.gobj()));
}

} // namespace wendaro
