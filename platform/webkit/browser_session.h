// What the transfer reads of the browser's session to ask as the browser
// does: the language it asks in, and the cookies it holds.
#pragma once

#include "walk/browser_request.h"

#include <webkit/webkit.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro {

// The language of the user's locale as a language tag ("de-DE" of
// de_DE.UTF-8), as WebKit takes it by default; "en-US" for the C and POSIX
// locales, which name no language.
std::string locale_language();

// Answers on the main loop with the cookies that the session would send
// with a request to address; with none when it cannot tell, or when the
// address is not one of the web.
void read_session_cookies(WebKitNetworkSession* session, std::string_view address,
                          std::function<void(std::vector<Cookie>)> answer);

} // namespace wendaro
