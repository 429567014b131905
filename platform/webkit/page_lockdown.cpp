#include "platform/webkit/page_lockdown.h"

#include <libsoup/soup.h>

namespace wendaro {
namespace {

// No view: a window that the page opens by itself opens nothing. One that
// the user asks for is loaded in the view instead.
GtkWidget* create(WebKitWebView*, WebKitNavigationAction*, gpointer)
{
    return nullptr;
}

gboolean permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer)
{
    webkit_permission_request_deny(request);
    return TRUE;
}

// Answered at once: an alert at load would otherwise hold the page's
// completion until someone dismisses it. A confirm is answered no; leaving a
// page that asks before unloading is answered yes, or the walk stops.
gboolean script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer)
{
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
        break;
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
        webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
        break;
    default:
        break;
    }
    return TRUE;
}

// The backstop of the responses turned down: nothing is ever written to disk.
void download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer)
{
    webkit_download_cancel(download);
}

// TRUE without printing: no dialog, no file.
gboolean print(WebKitWebView*, WebKitPrintOperation*, gpointer)
{
    return TRUE;
}

// The page gets no file.
gboolean run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer)
{
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

gboolean run_color_chooser(WebKitWebView*, WebKitColorChooserRequest* request, gpointer)
{
    webkit_color_chooser_request_cancel(request);
    return TRUE;
}

// Going on without credentials shows what the server sent with its refusal,
// and the load completes; cancelling would end it unreported.
gboolean authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer)
{
    webkit_authentication_request_authenticate(request, nullptr);
    return TRUE;
}

// No menu: its items download, open windows and save.
gboolean context_menu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*, gpointer)
{
    return TRUE;
}

} // namespace

void lock_down(WebKitWebView* view, WebKitNetworkSession* session)
{
    // No page takes the screen. Refusing enter-fullscreen instead keeps the
    // window as it is, but the page's element still goes fullscreen inside
    // the pane, and the page is told it succeeded.
    webkit_settings_set_enable_fullscreen(webkit_web_view_get_settings(view), FALSE);
    g_signal_connect(view, "create", G_CALLBACK(create), nullptr);
    g_signal_connect(view, "permission-request", G_CALLBACK(permission_request), nullptr);
    g_signal_connect(view, "script-dialog", G_CALLBACK(script_dialog), nullptr);
    g_signal_connect(session, "download-started", G_CALLBACK(download_started), nullptr);
    g_signal_connect(view, "print", G_CALLBACK(print), nullptr);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(run_file_chooser), nullptr);
    g_signal_connect(view, "run-color-chooser", G_CALLBACK(run_color_chooser), nullptr);
    g_signal_connect(view, "authenticate", G_CALLBACK(authenticate), nullptr);
    g_signal_connect(view, "context-menu", G_CALLBACK(context_menu), nullptr);
}

bool is_shown_in_place(WebKitResponsePolicyDecision* decision)
{
    if (!webkit_response_policy_decision_is_mime_type_supported(decision)) return false;
    SoupMessageHeaders* const headers =
        webkit_uri_response_get_http_headers(webkit_response_policy_decision_get_response(decision));
    char* disposition = nullptr;
    if (!headers || !soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) return true;
    const bool attachment = g_ascii_strcasecmp(disposition, "attachment") == 0;
    g_free(disposition);
    return !attachment;
}

// The web process may hold 1 GiB. From half of it on WebKit frees its
// caches, harder from three quarters; at the whole it ends the process.
// Checked every second: WebKit's default, 30 s, lets a script take gigabytes.
WebKitWebContext* bounded_web_context()
{
    WebKitMemoryPressureSettings* const memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(memory, 1024);
    // From the top down: each threshold must stay below the one above it.
    webkit_memory_pressure_settings_set_kill_threshold(memory, 1.0);
    webkit_memory_pressure_settings_set_strict_threshold(memory, 0.75);
    webkit_memory_pressure_settings_set_conservative_threshold(memory, 0.5);
    webkit_memory_pressure_settings_set_poll_interval(memory, 1.0);
    auto* const context =
        WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    return context;
}

} // namespace wendaro
