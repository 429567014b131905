// A navigation's hosts looked up on one of GLib's worker threads, and the
// answer given on the main context: the window goes on drawing, and the
// browser on loading, while a name server takes its time.
#pragma once

#include "platform/loads/network_guard.h"

#include <functional>
#include <memory>

namespace wendaro {

using LookedUp = std::function<void(const NetworkGuard::Spaces& found)>;

// spaces and resolver are shared with the lookup, which may outlast its
// asker; answer runs on the main context, also then.
void look_up_later(NetworkGuard::Passage passage, std::shared_ptr<const AddressSpaces> spaces,
                   std::shared_ptr<const Resolver> resolver, LookedUp answer);

} // namespace wendaro
