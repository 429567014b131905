/*
 * Maps each reason for a failed load to one English sentence, fixed except for the time-out's,
 * which takes its number from request_time_out.
 */
#include "platform/loads/failure_reason.h"

#include "walk/platform.h"

namespace wendaro {

std::string failure_text(FailureReason reason)
{
    // Without a default label, a compiler that checks enum switches can point out a reason added
    // without its words.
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
        // Prints the count without converting it: a constant of 30 seconds reads 30, but the same
        // wait held in milliseconds would read 30000.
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
    // Leaves the switch for the general sentence below, which also answers a value outside the
    // enumerators.
    case FailureReason::other:
        break;
    }
    return "The page could not be loaded.";
}

} // namespace wendaro
