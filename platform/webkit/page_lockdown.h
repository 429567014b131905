// What a page cannot do to the program, whatever it asks: open a window or
// a dialog, get a file, a colour, a permission or credentials, take the
// screen, print, download, or offer a menu; and how much its web process
// may hold. None of it needs the browser's state.
#pragma once

#include <webkit/webkit.h>

namespace wendaro {

// Locks the view and the session it loads through down, for as long as
// they live.
void lock_down(WebKitWebView* view, WebKitNetworkSession* session);

// Whether the view shows the response in place: one it cannot show, or one
// sent as an attachment, would be a download.
bool is_shown_in_place(WebKitResponsePolicyDecision* decision);

// A context whose web processes hold no more than their bound.
WebKitWebContext* bounded_web_context();

} // namespace wendaro
