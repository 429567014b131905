/*
 * Derives a language tag from the process's message locale, and reads a session's cookies for an
 * address asynchronously. The caller's callback travels through WebKit's call as a heap object and
 * comes back in cookies_read, which runs it once and frees it. An address that is not of the web
 * gets its empty answer at once, before read_session_cookies returns.
 */
#include "platform/webkit/browser_session.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <clocale>
#include <memory>

namespace wendaro {
namespace {

using CookieAnswer = std::function<void(std::vector<Cookie>)>;

bool starts_without_case(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && g_ascii_strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// WebKit reads cookies for web addresses only.
bool is_web_address(std::string_view address)
{
    return starts_without_case(address, "http://") || starts_without_case(address, "https://");
}

void cookies_read(GObject* manager, GAsyncResult* result, gpointer data)
{
    // Takes back the object that read_session_cookies allocated, so it is freed on every way out.
    const std::unique_ptr<CookieAnswer> answer(static_cast<CookieAnswer*>(data));
    GError* error = nullptr;
    GList* const list = webkit_cookie_manager_get_cookies_finish(WEBKIT_COOKIE_MANAGER(manager), result, &error);
    // After a failure the list is null: the loop is skipped and the answer holds no cookies.
    g_clear_error(&error);
    std::vector<Cookie> cookies;
    for (GList* item = list; item != nullptr; item = item->next) {
        auto* const cookie = static_cast<SoupCookie*>(item->data);
        cookies.push_back({soup_cookie_get_name(cookie), soup_cookie_get_value(cookie)});
    }
    g_list_free_full(list, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
    (*answer)(std::move(cookies));
}

} // namespace

std::string locale_language()
{
    const char* const locale = std::setlocale(LC_MESSAGES, nullptr);
    std::string_view name = locale != nullptr ? locale : "";
    // Drops the encoding and the modifier: "de_DE.UTF-8" becomes "de_DE", and "C.UTF-8" becomes
    // "C", which the next check catches.
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX") return "en-US";
    std::string tag(name);
    std::replace(tag.begin(), tag.end(), '_', '-');
    return tag;
}

void read_session_cookies(WebKitNetworkSession* session, std::string_view address,
                          std::function<void(std::vector<Cookie>)> answer)
{
    if (!is_web_address(address)) return answer({});
    webkit_cookie_manager_get_cookies(webkit_network_session_get_cookie_manager(session), std::string(address).c_str(),
                                      nullptr, &cookies_read, new CookieAnswer(std::move(answer)));
}

} // namespace wendaro
