// How the browser asks for a page, so that the transfer asks the same way:
// the step walks on from the text the transfer gets, and much of the web
// answers a client that does not ask as a browser with a refusal or a check
// page instead of the page the browser was shown.
#pragma once

#include "walk/platform.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro {

struct Cookie {
    std::string name;
    std::string value;
};

// What the browser sends with a request of its own.
struct BrowserRequest {
    std::string user_agent;
    std::string accept_language;
    // Those of its session's cookies that it would send with the request,
    // by their own rules (host, path, Secure), in the order it sends them.
    std::vector<Cookie> cookies;
};

// The browser's side, asked on the main loop.
class BrowserSession {
public:
    virtual ~BrowserSession() = default;
    // The user agent and the languages, without cookies.
    virtual BrowserRequest request() const = 0;
    // Answers once, on the main loop, with the cookies that the session
    // holds for address then. The session keeps them: nothing is written.
    virtual void read_cookies(std::string_view address, std::function<void(std::vector<Cookie>)> answer) = 0;
};

// A transfer that can ask as the browser asks.
class BrowserlikeTransfer : public Transfer {
public:
    using Transfer::OpenURL;
    virtual std::string OpenURL(std::string_view address, const BrowserRequest& request) = 0;
};

} // namespace wendaro
