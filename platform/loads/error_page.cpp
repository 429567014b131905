/*
 * Builds a complete HTML document, as one string, for a load that failed. error_page takes its
 * sentence from failure_text and puts it in both the title and the heading. The address passes
 * through shown_address, which shortens it and makes it valid UTF-8, then through escaped, so that
 * none of it is read as markup. Nothing here keeps state between calls.
 */
#include "platform/loads/error_page.h"

#include "platform/text/readable_text.h"
#include "walk/platform.h"
#include "walk/utf8.h"

namespace wendaro {
namespace {

// The text as HTML text or attribute value.
std::string escaped(std::string_view text)
{
    std::string out;
    // A lower bound, not the final size: an ampersand grows from one byte to five, a double quote
    // to six.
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
    // Compares the lengths before the UTF-8 repair, which may change the byte count: 100 bytes
    // kept of 300 get the ellipsis, a whole address gets none.
    return make_valid_utf8(shown) + (shown.size() < address.size() ? "\u2026" : "");
}

} // namespace

std::string failure_text(FailureReason reason)
{
    switch (reason) {
    case FailureReason::host_not_found:
        return "The host name could not be found.";
    case FailureReason::refused:
        return "The server refused the connection.";
    case FailureReason::unreachable:
        return "The server could not be reached.";
    case FailureReason::untrusted_certificate:
        return "The certificate is not trusted.";
    case FailureReason::too_many_redirects:
        return "The address redirects too many times.";
    case FailureReason::connection_lost:
        return "The connection broke before the page came.";
    case FailureReason::no_answer:
        // count() is a bare number in the constant's own unit, so the sentence holds only while
        // request_time_out counts seconds.
        return "No answer came within " + std::to_string(request_time_out.count()) + " seconds.";
    case FailureReason::stopped_by_page:
        return "The page stopped the load.";
    case FailureReason::download:
        return "The response is a download, which Wendaro does not save.";
    case FailureReason::no_content:
        return "The server answered with no page.";
    case FailureReason::cannot_open:
        return "This is not an address the browser can open.";
    case FailureReason::private_network:
        return "Wendaro does not follow a link from the web into your own network.";
    case FailureReason::other:
        break;
    }
    return "The page could not be loaded.";
}

std::string error_page(std::string_view address, FailureReason reason)
{
    const std::string why = escaped(failure_text(reason));
    // The policy lets in inline style alone, which the style element needs. The address is escaped
    // after it is shortened; the other way round, the cut could split a character reference.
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
