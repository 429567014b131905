// Why a top-level load failed, and the program's words for it. A new kind
// of failure is its reason here, its words, and the one place that detects
// it in what WebKit reports.
#pragma once

#include <string>

namespace wendaro {

// Why a top-level load failed, in the terms its page gives.
enum class FailureReason {
    host_not_found,
    refused,
    unreachable,
    untrusted_certificate,
    too_many_redirects,
    connection_lost,
    no_answer,
    stopped_by_page,
    download,
    no_content,
    cannot_open,
    // The walk would have gone from the web into the user's own network.
    private_network,
    other,
};

// The reason in plain words, a sentence.
std::string failure_text(FailureReason reason);

} // namespace wendaro
