// Where GTK calls into the program. An error that leaves a handler there, at
// the top of a user's action or of a browser's completion, is dropped: it
// has nowhere to go back to, and it never ends the program.
#pragma once

namespace wendaro {

template <typename Handler> void at_boundary(Handler&& handler) noexcept
{
    try {
        handler();
    } catch (...) {
    }
}

} // namespace wendaro
