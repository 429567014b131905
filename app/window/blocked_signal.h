// GTK signals' handlers, blocked for as long as this lives: what the program
// does to a widget itself is not taken for the user's.
#pragma once

#include <sigc++/connection.h>

#include <functional>
#include <initializer_list>
#include <vector>

namespace wendaro {

class BlockedSignals {
public:
    BlockedSignals(std::initializer_list<std::reference_wrapper<sigc::connection>> handlers) : m_handlers(handlers)
    {
        for (sigc::connection& handler : m_handlers)
            handler.block();
    }
    ~BlockedSignals()
    {
        for (sigc::connection& handler : m_handlers)
            handler.unblock();
    }
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

private:
    std::vector<std::reference_wrapper<sigc::connection>> m_handlers;
};

} // namespace wendaro
