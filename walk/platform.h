// What the walk needs of the platform: the browser, the transfer, the
// matcher, the random source and the sleep. Adapters live in platform/.
#pragma once

#include "walk/shared_text.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro {

// Inet1's request time-out. The browser gives each of its loads as long.
inline constexpr std::chrono::seconds request_time_out{60};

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

// A match that holds a share of the text it lies in, so that its text stays
// valid after its list is gone and the text box holds another page.
struct Match {
    SharedText source;
    std::string_view text;
};

// The matches of a run, in text order: views into the text run over, which
// the list holds a share of, not copies.
class MatchList {
public:
    explicit MatchList(SharedText text) : m_text(std::move(text)) {}

    // The matcher's: room for as many matches as it expects, and the match of
    // `length` bytes at `offset` of the text.
    void reserve(std::size_t matches) { m_spans.reserve(matches); }
    void add(std::size_t offset, std::size_t length) { m_spans.push_back({offset, length}); }
    std::size_t size() const { return m_spans.size(); }
    bool empty() const { return m_spans.empty(); }
    std::string_view operator[](std::size_t index) const
    {
        return std::string_view(*m_text).substr(m_spans[index].offset, m_spans[index].length);
    }
    // Throws std::out_of_range past the last match.
    Match match(std::size_t index) const { return {m_text, (*this)[checked(index)]}; }

private:
    struct Span {
        std::size_t offset;
        std::size_t length;
    };
    std::size_t checked(std::size_t index) const
    {
        if (index >= m_spans.size()) throw std::out_of_range("matches: no match " + std::to_string(index));
        return index;
    }

    SharedText m_text;
    std::vector<Span> m_spans;
};

class Matcher {
public:
    virtual ~Matcher() = default;
    virtual void set_pattern(std::string_view pattern) = 0;
    virtual void set_global(bool global) = 0;
    virtual MatchList execute(SharedText text) const = 0;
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
    using Clock = std::chrono::steady_clock;
    virtual ~Sleeper() = default;
    virtual void sleep(std::chrono::milliseconds duration) = 0;
    // For a caller that fixed its deadline before it could start sleeping.
    virtual void sleep_until(Clock::time_point deadline)
    {
        sleep(std::chrono::ceil<std::chrono::milliseconds>(std::max(deadline - Clock::now(), Clock::duration::zero())));
    }
};

} // namespace wendaro
