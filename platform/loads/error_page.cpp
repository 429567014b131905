#include "platform/loads/error_page.h"

#include "walk/platform.h"
#include "walk/utf8.h"

namespace wendaro {
namespace {

// More of an address than anyone reads; the page need not lay out megabytes.
constexpr std::size_t shown_address_characters = 2000;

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

// The first characters of address, whole characters only, with an ellipsis
// where it goes on.
std::string shown_address(std::string_view address)
{
    const std::string text = make_valid_utf8(address);
    std::size_t characters = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const bool starts_a_character = (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
        if (starts_a_character && characters++ == shown_address_characters) return text.substr(0, at) + "\u2026";
    }
    return text;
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
