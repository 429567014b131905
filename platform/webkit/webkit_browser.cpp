#include "platform/webkit/webkit_browser.h"

#include "platform/loads/error_page.h"
#include "platform/system/system_resolver.h"
#include "platform/webkit/browser_session.h"
#include "platform/webkit/load_failure.h"
#include "platform/webkit/network_lookup.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace wendaro {
namespace {

// More than the page can have unanswered at a time: it answers each key in
// the order sent.
constexpr std::size_t keys_kept = 16;

// A response the view cannot show, or one sent as an attachment, would
// become a download.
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

// A link or form followed by the user, not by the page's own script.
bool is_users(WebKitNavigationAction* action)
{
    const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
    return webkit_navigation_action_is_user_gesture(action) &&
           (type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED);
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

// The start of the address, up to its host, as WebKit gives it when it asks
// about a navigation there. Only the start: an address may be megabytes
// long, which WebKit takes tens of milliseconds to parse.
std::string in_webkits_form(std::string_view address)
{
    WebKitURIRequest* const request = webkit_uri_request_new(std::string(up_to_host(address)).c_str());
    const char* const uri = webkit_uri_request_get_uri(request);
    std::string form = uri ? uri : "";
    g_object_unref(request);
    return form;
}

} // namespace

// The view's signals, wired in one place; each handler translates and
// forwards.
struct WebKitSignals {
    static void wire(WebKitBrowser& browser)
    {
        g_signal_connect(browser.m_view, "load-changed", G_CALLBACK(load_changed), &browser);
        g_signal_connect(browser.m_view, "load-failed", G_CALLBACK(load_failed), &browser);
        // First: a navigation taken from WebKit is not one that goes ahead.
        g_signal_connect(browser.m_view, "decide-policy", G_CALLBACK(user_navigation), &browser);
        g_signal_connect(browser.m_view, "decide-policy", G_CALLBACK(network_decided), &browser);
        g_signal_connect(browser.m_view, "decide-policy", G_CALLBACK(navigation_decided), &browser);
        g_signal_connect(browser.m_view, "decide-policy", G_CALLBACK(decide_policy), &browser);
        g_signal_connect(browser.m_view, "create", G_CALLBACK(create), nullptr);
        g_signal_connect(browser.m_view, "permission-request", G_CALLBACK(permission_request), nullptr);
        g_signal_connect(browser.m_view, "script-dialog", G_CALLBACK(script_dialog), nullptr);
        g_signal_connect(browser.m_session, "download-started", G_CALLBACK(download_started), nullptr);
        g_signal_connect(browser.m_view, "web-process-terminated", G_CALLBACK(web_process_terminated), &browser);
        g_signal_connect(browser.m_view, "notify::is-web-process-responsive", G_CALLBACK(responsiveness), &browser);
        g_signal_connect(browser.m_view, "print", G_CALLBACK(print), nullptr);
        g_signal_connect(browser.m_view, "run-file-chooser", G_CALLBACK(run_file_chooser), nullptr);
        g_signal_connect(browser.m_view, "run-color-chooser", G_CALLBACK(run_color_chooser), nullptr);
        g_signal_connect(browser.m_view, "authenticate", G_CALLBACK(authenticate), nullptr);
        g_signal_connect(browser.m_view, "context-menu", G_CALLBACK(context_menu), nullptr);
    }

    static void load_changed(WebKitWebView*, WebKitLoadEvent event, WebKitBrowser* browser)
    {
        browser->load_changed(event);
    }

    // TRUE: no error page of WebKit's; the program shows its own once the
    // load has ended and nothing has replaced it.
    static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, char* uri, GError* error, WebKitBrowser* browser)
    {
        browser->load_failed(uri ? uri : "", error);
        return TRUE;
    }

    static gboolean user_navigation(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    WebKitBrowser* browser)
    {
        if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        WebKitNavigationAction* const action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        if (!browser->defer_user_navigation(action, type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION))
            return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // Before navigation_decided: a navigation held back while its hosts are
    // looked up has not been decided yet, and one refused never is.
    static gboolean network_decided(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                    WebKitBrowser* browser)
    {
        return type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && browser->check_network(decision);
    }

    // WebKit asks before a load starts: what tells the program's own load
    // from one that the page began just before.
    static gboolean navigation_decided(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       WebKitBrowser* browser)
    {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        WebKitNavigationAction* const action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        browser->m_loads.allowed(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
        return FALSE;
    }

    // A response the view does not show is turned down: it would be a
    // download.
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  WebKitBrowser* browser)
    {
        if (type != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
        auto* const response_decision = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        const bool shown = is_shown_in_place(response_decision);
        const unsigned status =
            webkit_uri_response_get_status_code(webkit_response_policy_decision_get_response(response_decision));
        browser->m_loads.responded(status == SOUP_STATUS_NO_CONTENT || status == SOUP_STATUS_RESET_CONTENT, !shown);
        if (shown) return FALSE;
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // No view: a window that the page opens by itself opens nothing. One that
    // the user asks for is loaded in the view instead (user_navigation).
    static GtkWidget* create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

    static gboolean permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer)
    {
        webkit_permission_request_deny(request);
        return TRUE;
    }

    // Answered at once: an alert at load would otherwise hold the page's
    // completion until someone dismisses it. A confirm is answered no; leaving
    // a page that asks before unloading is answered yes, or the walk stops.
    static gboolean script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer)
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

    // The backstop of decide_policy: nothing is ever written to disk.
    static void download_started(WebKitNetworkSession*, WebKitDownload* download, gpointer)
    {
        webkit_download_cancel(download);
    }

    // Hung, crashed, over its memory limit or ended by the watchdog.
    static void web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, WebKitBrowser* browser)
    {
        browser->web_process_ended();
    }

    static void responsiveness(WebKitWebView* view, GParamSpec*, WebKitBrowser* browser)
    {
        browser->m_watchdog.responsiveness_changed(webkit_web_view_get_is_web_process_responsive(view));
    }

    // TRUE without printing: no dialog, no file.
    static gboolean print(WebKitWebView*, WebKitPrintOperation*, gpointer) { return TRUE; }

    // The page gets no file.
    static gboolean run_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer)
    {
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }

    static gboolean run_color_chooser(WebKitWebView*, WebKitColorChooserRequest* request, gpointer)
    {
        webkit_color_chooser_request_cancel(request);
        return TRUE;
    }

    // Going on without credentials shows what the server sent with its
    // refusal, and the load completes; cancelling would end it unreported.
    static gboolean authenticate(WebKitWebView*, WebKitAuthenticationRequest* request, gpointer)
    {
        webkit_authentication_request_authenticate(request, nullptr);
        return TRUE;
    }

    // No menu: its items download, open windows and save.
    static gboolean context_menu(WebKitWebView*, WebKitContextMenu*, WebKitHitTestResult*, gpointer) { return TRUE; }
};

WebKitBrowser::WebKitBrowser() : WebKitBrowser(std::make_shared<AddressSpaces>(), std::make_shared<SystemResolver>()) {}

WebKitBrowser::WebKitBrowser(std::shared_ptr<const AddressSpaces> spaces, std::shared_ptr<const Resolver> resolver)
    : m_language(locale_language()), m_session(webkit_network_session_new_ephemeral()),
      m_context(bounded_web_context()),
      m_view(WEBKIT_WEB_VIEW(g_object_ref_sink(
          g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", m_session, "web-context", m_context, nullptr)))),
      m_widget(Glib::wrap(GTK_WIDGET(m_view))), m_spaces(std::move(spaces)), m_resolver(std::move(resolver))
{
    WebKitSettings* const settings = webkit_web_view_get_settings(m_view);
    // The walk never goes back: pages left behind need not be kept alive.
    webkit_settings_set_enable_page_cache(settings, FALSE);
    // No page takes the screen. Refusing enter-fullscreen instead keeps the
    // window as it is, but the page's element still goes fullscreen inside
    // the pane, and the page is told it succeeded.
    webkit_settings_set_enable_fullscreen(settings, FALSE);
    // The transfer asks in the same language (request()).
    const char* const languages[] = {m_language.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(m_context, languages);
    WebKitSignals::wire(*this);
    m_focus_watch->signal_leave().connect([this] { ++m_focus_departures; });
    m_widget->add_controller(m_focus_watch);
}

WebKitBrowser::~WebKitBrowser()
{
    g_signal_handlers_disconnect_by_data(m_view, this);
    m_widget->remove_controller(m_focus_watch);
    g_object_unref(m_view);
    g_object_unref(m_context);
    g_object_unref(m_session);
}

void WebKitBrowser::navigate(std::string_view address)
{
    m_network.program_navigates(in_webkits_form(address),
                                m_acts && m_acts->step_runs() ? Initiator::walk : Initiator::user);
    start_navigation([this, uri = std::string(address)] { webkit_web_view_load_uri(m_view, uri.c_str()); });
}

// The user's choice in the page is where the browser goes: made during a
// step, it goes after the step's own navigation; a new window it asks for
// is the view itself. One that WebKit asks about once the program has sent
// the browser elsewhere would be cancelled by that load: it is made anew.
// The page's own navigations keep WebKit's way.
bool WebKitBrowser::defer_user_navigation(WebKitNavigationAction* action, bool new_window)
{
    if (!is_users(action) || !m_acts) return false;
    if (!new_window && !m_loads.leaving() && !m_acts->step_runs()) return false;
    const std::shared_ptr<WebKitURIRequest> request(
        WEBKIT_URI_REQUEST(g_object_ref(webkit_navigation_action_get_request(action))), g_object_unref);
    m_acts->act([this, request] {
        m_network.program_navigates(webkit_uri_request_get_uri(request.get()), Initiator::user);
        start_navigation([this, request] { webkit_web_view_load_request(m_view, request.get()); });
    });
    return true;
}

// Between two loads nothing is lost by a fresh web process: ending the old
// one here completes nothing, since no load is under way.
void WebKitBrowser::start_navigation(std::function<void()> load)
{
    if (!webkit_web_view_is_loading(m_view) && m_watchdog.outgrown()) webkit_web_view_terminate_web_process(m_view);
    act_on(m_loads.requested());
    load();
    m_latest_load = std::move(load);
}

// A host name is looked up on a thread of its own, while WebKit waits for
// the decision and the window goes on; a literal address is placed at once.
// The answer counts only for the page it was asked for: once the browser
// has been sent elsewhere, WebKit has dropped the navigation.
bool WebKitBrowser::check_network(WebKitPolicyDecision* decision)
{
    WebKitNavigationAction* const action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::optional<NetworkGuard::Passage> passage =
        m_network.passage({webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)), is_users(action),
                           webkit_navigation_action_is_redirect(action) != FALSE},
                          m_loads.shown_page());
    if (!passage) return false;
    if (!passage->needs_lookup()) {
        if (!m_network.refuses(*passage, NetworkGuard::look_up(*passage, *m_spaces, *m_resolver))) return false;
        refuse(decision, *passage);
        return true;
    }
    // Answered in every case: a decision let go unanswered goes ahead.
    const std::shared_ptr<WebKitPolicyDecision> held(WEBKIT_POLICY_DECISION(g_object_ref(decision)), g_object_unref);
    look_up_later(*passage, m_spaces, m_resolver,
                  [this, lifetime = std::weak_ptr(m_lifetime), held, passage = *passage,
                   page = m_loads.current_page()](const NetworkGuard::Spaces& found) {
                      if (lifetime.expired() || m_loads.current_page() != page) {
                          webkit_policy_decision_ignore(held.get());
                      } else if (m_network.refuses(passage, found)) {
                          refuse(held.get(), passage);
                      } else {
                          m_loads.allowed(passage.address);
                          webkit_policy_decision_use(held.get());
                      }
                  });
    return true;
}

// A redirect refused fails its load, which then says why; a page's own
// navigation refused leaves the page as it is. The walk's pick goes nowhere,
// so the program shows why itself.
void WebKitBrowser::refuse(WebKitPolicyDecision* decision, const NetworkGuard::Passage& passage)
{
    webkit_policy_decision_ignore(decision);
    if (passage.kind == NetworkGuard::Passage::Kind::pick) show_refusal(passage.address);
}

// WebKit asks nothing before it loads a page of the program's own.
void WebKitBrowser::show_refusal(const std::string& address)
{
    start_navigation([this, address] {
        m_loads.allowed(address);
        webkit_web_view_load_alternate_html(m_view, error_page(address, FailureReason::private_network).c_str(),
                                            address.c_str(), nullptr);
    });
}

// The view takes the focus, and the element the page last held focused
// lets it go: the page's own Tab order then starts afresh, from its first
// element going forward and its last going back, as the page is entered
// from either side. Going past its end, the page hands the Tab on to the
// window, which moves to the next control.
bool WebKitBrowser::focus_page()
{
    if (!m_widget->grab_focus()) return false;
    webkit_web_view_evaluate_javascript(m_view, "document.activeElement?.blur();", -1, program_world, nullptr, nullptr,
                                        nullptr, nullptr);
    return true;
}

// WebKit sends a key the page did not handle through the window again, for
// the window's own keys. A Tab past the page's last element both hands the
// focus on to the next control and comes back unhandled: let through, it
// would move the focus a second time. So a key that comes back after the
// focus has left the page has done its work, however late it comes.
bool WebKitBrowser::key_already_used(const Glib::RefPtr<const Gdk::Event>& event)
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

bool WebKitBrowser::page_has_focus() const
{
    GtkWidget* const focus = gtk_root_get_focus(gtk_widget_get_root(m_widget->gobj()));
    return focus && (focus == m_widget->gobj() || gtk_widget_is_ancestor(focus, m_widget->gobj()));
}

std::string WebKitBrowser::location() const
{
    return m_loads.location(view_location());
}

std::string WebKitBrowser::view_location() const
{
    const char* const uri = webkit_web_view_get_uri(m_view);
    return uri ? uri : "";
}

void WebKitBrowser::show()
{
    m_widget->set_visible(true);
}

// The user agent that the view's settings give it, which names the engine
// and its version as every request of the view does.
BrowserRequest WebKitBrowser::request() const
{
    return {webkit_settings_get_user_agent(webkit_web_view_get_settings(m_view)), m_language, {}};
}

void WebKitBrowser::read_cookies(std::string_view address, std::function<void(std::vector<Cookie>)> answer)
{
    read_session_cookies(m_session, address, std::move(answer));
}

void WebKitBrowser::load_changed(WebKitLoadEvent event)
{
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        act_on(m_loads.started());
        break;
    case WEBKIT_LOAD_REDIRECTED:
        m_loads.redirected();
        break;
    case WEBKIT_LOAD_COMMITTED:
        m_loads.committed(view_location());
        break;
    case WEBKIT_LOAD_FINISHED:
        act_on(m_loads.finished(view_location(), webkit_web_view_is_loading(m_view)));
        break;
    }
}

void WebKitBrowser::load_failed(std::string_view address, const GError* error)
{
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED))
        m_loads.stopped(address);
    else if (m_network.redirect_refused(address))
        m_loads.failed(address, FailureReason::private_network);
    else if (g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE))
        act_on(m_loads.interrupted(address));
    else
        m_loads.failed(address, failure_reason(error, address));
}

// The process's end fails the load under way, which completes once, as any
// failed load does; the next navigation starts a fresh process.
void WebKitBrowser::web_process_ended()
{
    m_watchdog.process_ended();
    act_on(m_loads.process_ended(view_location(), webkit_web_view_is_loading(m_view)));
}

void WebKitBrowser::act_on(const LoadTracker::Answer& answer)
{
    if (answer.deadline == LoadTracker::Answer::Deadline::start) m_deadline.begin();
    if (answer.deadline == LoadTracker::Answer::Deadline::end) m_deadline.end();
    if (answer.stop) webkit_web_view_stop_loading(m_view);
    if (answer.replay && m_latest_load) m_latest_load();
    // The page that says why takes the failed address as its own, as every
    // browser shows it: the location is then the failed address.
    if (const std::optional<FailedLoad>& failed = answer.error_page)
        webkit_web_view_load_alternate_html(m_view, error_page(failed->address, failed->reason).c_str(),
                                            failed->address.c_str(), nullptr);
    if (answer.completion && m_document_complete) m_document_complete(*answer.completion);
}

} // namespace wendaro
