/*
 * Sorts the GError of a failed load into a FailureReason. The domain is compared first, because
 * error codes are numbered within their domain and mean nothing without it; I/O and policy errors
 * then go by code in a helper each. An error that no check claims is judged by the scheme of the
 * address.
 */
#include "platform/webkit/load_failure.h"

#include <gio/gio.h>
#include <webkit/webkit.h>

namespace wendaro {
namespace {

FailureReason connection_failure(int code)
{
    switch (code) {
    case G_IO_ERROR_CONNECTION_REFUSED:
        return FailureReason::refused;
    case G_IO_ERROR_HOST_UNREACHABLE:
    case G_IO_ERROR_NETWORK_UNREACHABLE:
        return FailureReason::unreachable;
    case G_IO_ERROR_CONNECTION_CLOSED:
    case G_IO_ERROR_PARTIAL_INPUT:
    case G_IO_ERROR_NOT_CONNECTED:
        return FailureReason::connection_lost;
    // Any other I/O code, G_IO_ERROR_TIMED_OUT for one, ends here; the address is not consulted
    // for it.
    default:
        return FailureReason::other;
    }
}

FailureReason policy_failure(int code)
{
    switch (code) {
    case WEBKIT_POLICY_ERROR_CANNOT_SHOW_MIME_TYPE:
        return FailureReason::download;
    case WEBKIT_POLICY_ERROR_CANNOT_SHOW_URI:
    case WEBKIT_POLICY_ERROR_CANNOT_USE_RESTRICTED_PORT:
        return FailureReason::cannot_open;
    default:
        return FailureReason::other;
    }
}

// The browser loads pages over http and https; of another address, an error
// of no kind it names (ftp: is one) says it cannot open it.
bool is_web_address(std::string_view address)
{
    return address.starts_with("http://") || address.starts_with("https://");
}

} // namespace

// error must not be null: its domain is read without a check.
FailureReason failure_reason(const GError* error, std::string_view address)
{
    if (error->domain == G_RESOLVER_ERROR) return FailureReason::host_not_found;
    if (error->domain == G_TLS_ERROR) return FailureReason::untrusted_certificate;
    if (error->domain == G_IO_ERROR) return connection_failure(error->code);
    if (error->domain == WEBKIT_POLICY_ERROR) return policy_failure(error->code);
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_UNKNOWN_PROTOCOL))
        return FailureReason::cannot_open;
    return is_web_address(address) ? FailureReason::other : FailureReason::cannot_open;
}

} // namespace wendaro
