// A GTK signal's handler, blocked for as long as this lives: what the
// program does to a widget itself is not taken for the user's.
#pragma once

#include <sigc++/connection.h>

namespace wendaro {

class BlockedSignal {
public:
    explicit BlockedSignal(sigc::connection& handler) : m_handler(handler) { m_handler.block(); }
    ~BlockedSignal() { m_handler.unblock(); }
    BlockedSignal(const BlockedSignal&) = delete;
    BlockedSignal& operator=(const BlockedSignal&) = delete;

private:
    sigc::connection& m_handler;
};

} // namespace wendaro
