/*
 * Makes WebKit's asynchronous script call a blocking one: the callback fills a shared optional
 * while the caller turns the main loop until it holds a value.
 */
#include "tests/display/page_script.h"

#include "tests/support/main_loop.h"

#include <webkit/webkit.h>

#include <memory>
#include <optional>

namespace wendaro::testing {
namespace {

// Shared with the call, which may outlive the wait for it.
using Answer = std::shared_ptr<std::optional<std::string>>;

void on_evaluated(GObject* view, GAsyncResult* result, gpointer data)
{
    // Takes over the heap copy of the shared pointer made for this call, so it is freed on return.
    const std::unique_ptr<Answer> answer(static_cast<Answer*>(data));
    JSCValue* const value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
    // A failed script gives a null value, stored as empty text, since an unset answer would keep
    // the caller waiting.
    char* const text = value ? jsc_value_to_string(value) : nullptr;
    **answer = text ? text : "";
    g_free(text);
    if (value) g_object_unref(value);
}

} // namespace

std::string script_result(Gtk::Widget& view, std::string_view script, const char* world)
{
    const Answer answer = std::make_shared<std::optional<std::string>>();
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view.gobj()), script.data(), static_cast<gssize>(script.size()),
                                        world, nullptr, nullptr, on_evaluated, new Answer(answer));
    iterate_until([&] { return answer->has_value(); });
    return answer->value_or("");
}

} // namespace wendaro::testing
