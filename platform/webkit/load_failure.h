// Why WebKit failed a top-level load, in the terms of the program's error
// page.
#pragma once

#include "platform/loads/failure_reason.h"

#include <glib.h>

#include <string_view>

namespace wendaro {

// error: what WebKit reported of the load of address; neither a stop nor a
// load broken off, which the browser tells apart itself.
FailureReason failure_reason(const GError* error, std::string_view address);

} // namespace wendaro
