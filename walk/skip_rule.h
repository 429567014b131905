// The walk step's failure rule, written once: a statement that fails is
// skipped, and the step goes on with the next one.
#pragma once

#include <exception>
#include <utility>

namespace wendaro {

// Runs a statement; a failure skips it. Returns whether it completed, for
// the few places where what follows depends on it.
template <typename Statement> bool skip_on_failure(Statement&& statement) noexcept
{
    try {
        std::forward<Statement>(statement)();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Runs a test; a failing test yields the branch that the step takes instead.
template <typename Test> bool test_or(Test&& test, bool on_failure) noexcept
{
    try {
        return std::forward<Test>(test)();
    } catch (const std::exception&) {
        return on_failure;
    }
}

} // namespace wendaro
