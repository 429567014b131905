// A text held by several owners at once without a copy: the page that Text1
// shows and the matches found in it share one buffer.
#pragma once

#include <memory>
#include <string>

namespace wendaro {

// Never changed once shared; it lives as long as its last holder.
using SharedText = std::shared_ptr<const std::string>;

inline SharedText share(std::string text)
{
    return std::make_shared<const std::string>(std::move(text));
}

} // namespace wendaro
