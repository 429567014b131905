// Start here for the adapters: each serves one of the walk's platform
// interfaces with a Linux library. This one is the regular-expression engine.
#pragma once

#include "walk/platform.h"

#include <memory>
#include <string>

namespace wendaro {

class MatcherError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// PCRE2, 8-bit, JIT-compiled: linear and fast on page text, and free of the
// deep recursion that other engines hit on long character-class runs.
class Pcre2Matcher final : public Matcher {
public:
    Pcre2Matcher();
    ~Pcre2Matcher() override;

    void set_pattern(std::string_view pattern) override;
    void set_global(bool global) override;
    MatchList execute(SharedText text) const override;

private:
    struct Compiled;
    std::unique_ptr<Compiled> m_compiled;
    bool m_global = false;
};

MatcherFactory pcre2_matcher_factory();

} // namespace wendaro
