#include "platform/loads/error_page.h"

#include "platform/text/readable_text.h"
#include "walk/utf8.h"

namespace wendaro {
namespace {

// The text as HTML text or attribute value.
std::string escaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// What a person reads of the address, with an ellipsis where it goes on;
// the page need not lay out megabytes.
std::string shown_address(std::string_view address)
{
    const std::string_view shown = readable_part(address);
    return make_valid_utf8(shown) + (shown.size() < address.size() ? "\u2026" : "");
}

} // namespace

std::string error_page(std::string_view address, FailureReason reason)
{
    const std::string why = escaped(failure_text(reason));
    return "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">"
           "<meta name=\"color-scheme\" content=\"light dark\">"
           "<title>" +
           why +
           "</title><style>:root { color-scheme: light dark; font-family: sans-serif; }"
           " body { margin: 2em; } .address { overflow-wrap: anywhere; }</style></head>\n"
           "<body><h1>" +
           why + "</h1><p class=\"address\">" + escaped(shown_address(address)) + "</p></body></html>\n";
}

} // namespace wendaro
