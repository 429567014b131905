#include "platform/webkit/webkit_browser.h"

#include "platform/loads/error_page.h"
#include "platform/system/system_resolver.h"
#include "platform/webkit/browser_session.h"
#include "platform/webkit/load_failure.h"
#include "platform/webkit/network_lookup.h"
#include "platform/webkit/page_lockdown.h"

#include <libsoup/soup.h>

#include <memory>
#include <utility>

namespace wendaro {
namespace {

// A link or form followed by the user, not by the page's own script.
bool is_users(WebKitNavigationAction* action)
{
    const WebKitNavigationType type = webkit_navigation_action_get_navigation_type(action);
    return webkit_navigation_action_is_user_gesture(action) &&
           (type == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED || type == WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED);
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
// forwards. What a page cannot do at all is locked down apart.
struct WebKitSignals {
    static void wire(WebKitBrowser& browser)
    {
        WebKitWebView* const view = browser.m_view.get();
        g_signal_connect(view, "load-changed", G_CALLBACK(load_changed), &browser);
        g_signal_connect(view, "load-failed", G_CALLBACK(load_failed), &browser);
        g_signal_connect(view, "decide-policy", G_CALLBACK(decide_policy), &browser);
        g_signal_connect(view, "web-process-terminated", G_CALLBACK(web_process_terminated), &browser);
        g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(responsiveness), &browser);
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

    // TRUE: the decision was taken from WebKit, made or held.
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                  WebKitBrowser* browser)
    {
        switch (type) {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
            return browser->decide_navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision), false);
        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
            return browser->decide_navigation(WEBKIT_NAVIGATION_POLICY_DECISION(decision), true);
        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
            return browser->decide_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
        }
        return FALSE;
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
};

WebKitBrowser::WebKitBrowser() : WebKitBrowser(std::make_shared<AddressSpaces>(), std::make_shared<SystemResolver>()) {}

WebKitBrowser::WebKitBrowser(std::shared_ptr<const AddressSpaces> spaces, std::shared_ptr<const Resolver> resolver)
    : m_language(locale_language()), m_session(webkit_network_session_new_ephemeral()),
      m_context(bounded_web_context()),
      m_view(WEBKIT_WEB_VIEW(g_object_ref_sink(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", m_session.get(),
                                                            "web-context", m_context.get(), nullptr)))),
      m_widget(*Glib::wrap(GTK_WIDGET(m_view.get()))), m_spaces(std::move(spaces)), m_resolver(std::move(resolver))
{
    lock_down(m_view.get(), m_session.get());
    // The walk never goes back: pages left behind need not be kept alive.
    webkit_settings_set_enable_page_cache(webkit_web_view_get_settings(m_view.get()), FALSE);
    // The transfer asks in the same language (request()).
    const char* const languages[] = {m_language.c_str(), nullptr};
    webkit_web_context_set_preferred_languages(m_context.get(), languages);
    WebKitSignals::wire(*this);
}

WebKitBrowser::~WebKitBrowser()
{
    g_signal_handlers_disconnect_by_data(m_view.get(), this);
}

void WebKitBrowser::navigate(std::string_view address)
{
    m_network.program_navigates(in_webkits_form(address),
                                m_acts && m_acts->step_runs() ? Initiator::walk : Initiator::user);
    start_navigation([this, uri = std::string(address)] { webkit_web_view_load_uri(m_view.get(), uri.c_str()); });
}

// WebKit asks before a load starts: what tells the program's own load from
// one that the page began just before. The user's navigation may wait for a
// step's end; one into the user's own network is refused, or held while its
// hosts are looked up, and is not allowed yet.
bool WebKitBrowser::decide_navigation(WebKitNavigationPolicyDecision* decision, bool new_window)
{
    WebKitNavigationAction* const action = webkit_navigation_policy_decision_get_navigation_action(decision);
    if (defer_user_navigation(action, new_window)) {
        webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
        return true;
    }
    if (new_window) return false;
    if (check_network(WEBKIT_POLICY_DECISION(decision))) return true;
    m_loads.allowed(webkit_uri_request_get_uri(webkit_navigation_action_get_request(action)));
    return false;
}

// A response the view does not show is turned down: it would be a download.
bool WebKitBrowser::decide_response(WebKitResponsePolicyDecision* decision)
{
    const bool shown = is_shown_in_place(decision);
    const unsigned status = webkit_uri_response_get_status_code(webkit_response_policy_decision_get_response(decision));
    m_loads.responded(status == SOUP_STATUS_NO_CONTENT || status == SOUP_STATUS_RESET_CONTENT, !shown);
    if (shown) return false;
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return true;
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
        start_navigation([this, request] { webkit_web_view_load_request(m_view.get(), request.get()); });
    });
    return true;
}

// Between two loads nothing is lost by a fresh web process: ending the old
// one here completes nothing, since no load is under way.
void WebKitBrowser::start_navigation(std::function<void()> load)
{
    if (!webkit_web_view_is_loading(m_view.get()) && m_watchdog.outgrown())
        webkit_web_view_terminate_web_process(m_view.get());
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
        webkit_web_view_load_alternate_html(m_view.get(), error_page(address, FailureReason::private_network).c_str(),
                                            address.c_str(), nullptr);
    });
}

std::string WebKitBrowser::location() const
{
    return m_loads.location(view_location());
}

std::string WebKitBrowser::view_location() const
{
    const char* const uri = webkit_web_view_get_uri(m_view.get());
    return uri ? uri : "";
}

void WebKitBrowser::show()
{
    m_widget.set_visible(true);
}

// The user agent that the view's settings give it, which names the engine
// and its version as every request of the view does.
BrowserRequest WebKitBrowser::request() const
{
    return {webkit_settings_get_user_agent(webkit_web_view_get_settings(m_view.get())), m_language, {}};
}

void WebKitBrowser::read_cookies(std::string_view address, std::function<void(std::vector<Cookie>)> answer)
{
    read_session_cookies(m_session.get(), address, std::move(answer));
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
        act_on(m_loads.finished(view_location(), webkit_web_view_is_loading(m_view.get())));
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
    act_on(m_loads.process_ended(view_location(), webkit_web_view_is_loading(m_view.get())));
}

void WebKitBrowser::act_on(const LoadTracker::Answer& answer)
{
    if (answer.deadline == LoadTracker::Answer::Deadline::start) m_deadline.begin();
    if (answer.deadline == LoadTracker::Answer::Deadline::end) m_deadline.end();
    if (answer.stop) webkit_web_view_stop_loading(m_view.get());
    if (answer.replay && m_latest_load) m_latest_load();
    // The page that says why takes the failed address as its own, as every
    // browser shows it: the location is then the failed address.
    if (const std::optional<FailedLoad>& failed = answer.error_page)
        webkit_web_view_load_alternate_html(m_view.get(), error_page(failed->address, failed->reason).c_str(),
                                            failed->address.c_str(), nullptr);
    if (answer.completion && m_document_complete) m_document_complete(*answer.completion);
}

} // namespace wendaro
