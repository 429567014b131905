// What the walk needs of the platform: the browser, the transfer, the
// matcher, the random source and the sleep. Adapters live in platform/.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro {

// The pages the browser goes to, numbered in turn: each navigation, the
// program's or a page's own, goes to the next. A completion carries the
// number of the page it belongs to.
using PageNumber = std::uint64_t;

// A document that completed: its address, and the page that holds it.
struct Completion {
    std::string URL;
    PageNumber page;
};

class Browser {
public:
    virtual ~Browser() = default;
    // Only starts the load; the completion arrives later.
    virtual void navigate(std::string_view address) = 0;
    virtual std::string location() const = 0;
    virtual void show() = 0;
};

// The transfer control: one synchronous fetch of a body as text.
class Transfer {
public:
    virtual ~Transfer() = default;
    virtual std::string OpenURL(std::string_view address) = 0;
};

// The texts of a run's matches, in text order.
using MatchList = std::vector<std::string>;

class Matcher {
public:
    virtual ~Matcher() = default;
    virtual void set_pattern(std::string_view pattern) = 0;
    virtual void set_global(bool global) = 0;
    virtual MatchList execute(std::string_view text) const = 0;
};

using MatcherFactory = std::function<std::unique_ptr<Matcher>()>;

// Single-precision fractions r with 0 <= r < 1.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual void reseed() = 0;
    virtual float draw() = 0;
};

class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
};

} // namespace wendaro
