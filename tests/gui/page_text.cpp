#include "tests/gui/page_text.h"

#include "platform/webkit/frame_reporter.h"
#include "tests/support/main_loop.h"

#include <webkit/webkit.h>

#include <chrono>
#include <memory>
#include <optional>

namespace wendaro::testing {
namespace {

using Answer = std::shared_ptr<std::optional<std::string>>;

void on_evaluated(GObject* view, GAsyncResult* result, gpointer data)
{
    const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    JSCValue* const value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    char* const text = value ? jsc_value_to_string(value) : nullptr;
    **answer = text ? text : "";
    g_free(text);
    if (value) g_object_unref(value);
}

} // namespace

std::string evaluated(Gtk::Widget& view, std::string_view script)
{
    const Answer answer = std::make_shared<std::optional<std::string>>();
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view.gobj()), script.data(), static_cast<gssize>(script.size()),
                                        program_world, nullptr, nullptr, on_evaluated, new Answer(answer));
    iterate_until([&] { return answer->has_value(); }, std::chrono::seconds(2));
    return answer->value_or("");
}

std::string text_shown(Gtk::Widget& view)
{
    return evaluated(view, "document.body ? document.body.innerText : ''");
}

} // namespace wendaro::testing
