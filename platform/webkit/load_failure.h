// Why WebKit failed a top-level load, in the terms of the program's error
// page.
#pragma once

#include "platform/loads/error_page.h"

#include <glib.h>

#include <string_view>

namespace wendaro {

// error: what WebKit reported of the load of address. A response that the
// browser turned down is a download, unless it came without content.
FailureReason failure_reason(const GError* error, std::string_view address, bool turned_down_without_content);

} // namespace wendaro
