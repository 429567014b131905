#include "platform/webkit/frame_reporter.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace wendaro {
namespace {

const std::string handler = "frameComplete";

// A frame's document is complete at its window's load event, as the
// top-level page's is: once its subresources and its own frames have
// loaded, or its load was stopped. The page can neither dispatch a load
// event that counts (a script's events are not trusted) nor stop this
// listener from hearing the real one (it listens first, capturing). It posts
// to the handler above.
constexpr const char* reporter_script = R"((() => {
    if (window === window.top) return;
    addEventListener('load', event => {
        if (event.isTrusted)
            window.webkit.messageHandlers.frameComplete.postMessage(document.URL);
    }, true);
})();)";

} // namespace

FrameReporter::FrameReporter(WebKitWebView* view, FrameComplete report)
    : m_manager(webkit_web_view_get_user_content_manager(view)), m_report(std::move(report))
{
    if (!webkit_user_content_manager_register_script_message_handler(m_manager, handler.c_str(), program_world))
        throw std::runtime_error("browser: the frames' reports have no handler");
    g_object_ref(m_manager);
    g_signal_connect(m_manager, ("script-message-received::" + handler).c_str(), G_CALLBACK(message_received), this);
    WebKitUserScript* const script =
        webkit_user_script_new_for_world(reporter_script, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, program_world, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_manager, script);
    webkit_user_script_unref(script);
}

FrameReporter::~FrameReporter()
{
    g_signal_handlers_disconnect_by_data(m_manager, this);
    webkit_user_content_manager_unregister_script_message_handler(m_manager, handler.c_str(), program_world);
    webkit_user_content_manager_remove_all_scripts(m_manager);
    g_object_unref(m_manager);
}

void FrameReporter::message_received(WebKitUserContentManager*, JSCValue* value, FrameReporter* reporter)
{
    if (!jsc_value_is_string(value)) return;
    char* const URL = jsc_value_to_string(value);
    reporter->m_report(URL);
    g_free(URL);
}

} // namespace wendaro
