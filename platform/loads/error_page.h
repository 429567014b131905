// The page that the browser shows in place of one that did not come: the
// program's own words for why, and the address. No toolkit.
#pragma once

#include "platform/loads/failure_reason.h"

#include <string>
#include <string_view>

namespace wendaro {

// A whole HTML document that says why the load of address failed. It runs
// no script and loads nothing (its policy forbids both, and it holds
// neither), shows the address as text, and takes the desktop's light or dark
// colours. Of a very long address it shows the start.
std::string error_page(std::string_view address, FailureReason reason);

} // namespace wendaro
