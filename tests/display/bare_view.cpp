/*
 * Builds a web view on an ephemeral session of its own, presents it in a window and calls back
 * when a load finishes.
 */
#include "tests/display/bare_view.h"

#include <webkit/webkit.h>

namespace wendaro::testing {

BareView::BareView(std::function<void()> finished)
    : m_finished(std::move(finished)), m_session(webkit_network_session_new_ephemeral()),
      m_view(WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", m_session, nullptr)))
{
    g_signal_connect(m_view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                         // The finished event also follows a load that failed, so the callback
                         // alone does not prove that the page came.
                         if (event == WEBKIT_LOAD_FINISHED) static_cast<BareView*>(self)->m_finished();
                     }),
                     this);
    // WebBrowser1's size in the window.
    m_window.set_default_size(521, 401);
    m_window.set_child(*Glib::wrap(GTK_WIDGET(m_view)));
    m_window.present();
}

BareView::~BareView()
{
    // Disconnected first, so that ending the web process cannot call into an object being
    // destroyed.
    g_signal_handlers_disconnect_by_data(m_view, this);
    webkit_web_view_terminate_web_process(m_view);
    m_window.unset_child();
    g_object_unref(m_session);
}

void BareView::load(const std::string& address)
{
    webkit_web_view_load_uri(m_view, address.c_str());
}

} // namespace wendaro::testing
