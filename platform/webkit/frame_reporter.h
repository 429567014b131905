// The completions of a page's frames. WebKit reports only the top-level
// page's load; a script of the program's own, in a script world of its own
// that the page's scripts neither see nor reach, reports each frame's.
#pragma once

#include <webkit/webkit.h>

#include <functional>
#include <string_view>

namespace wendaro {

// The program's own script world: the page's scripts can neither see nor
// call what runs there.
inline constexpr const char* program_world = "wendaro";

// URL is the address of the frame's document.
using FrameComplete = std::function<void(std::string_view URL)>;

class FrameReporter {
public:
    // Reports the frames of view's pages, nested ones too, from now on.
    FrameReporter(WebKitWebView* view, FrameComplete report);
    ~FrameReporter();
    FrameReporter(const FrameReporter&) = delete;
    FrameReporter& operator=(const FrameReporter&) = delete;

private:
    static void message_received(WebKitUserContentManager*, JSCValue* value, FrameReporter* reporter);

    WebKitUserContentManager* m_manager;
    FrameComplete m_report;
};

} // namespace wendaro
