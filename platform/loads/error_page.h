// The page that the browser shows in place of one that did not come: the
// program's own words for why, and the address. No toolkit.
#pragma once

#include <string>
#include <string_view>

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

// A whole HTML document that says why the load of address failed. It runs
// no script and loads nothing (its policy forbids both, and it holds
// neither), shows the address as text, and takes the desktop's light or dark
// colours. Of a very long address it shows the start.
std::string error_page(std::string_view address, FailureReason reason);

} // namespace wendaro
