// Compiles a pattern with PCRE2 and lists its matches in a text as byte offsets and lengths.
// set_pattern must have succeeded before execute, which throws otherwise; set_global decides
// whether execute stops after the first match. The width defined here must precede pcre2.h, whose
// unsuffixed names depend on it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/regex/pcre2_matcher.h"

#include <pcre2.h>

#include <array>

namespace wendaro {
namespace {

std::string pcre2_message(int code)
{
    // Zero-filled, so that the string ends even if nothing is written; PCRE2 cuts a longer message
    // to fit.
    std::array<PCRE2_UCHAR, 256> buffer{};
    pcre2_get_error_message(code, buffer.data(), buffer.size());
    return reinterpret_cast<const char*>(buffer.data());
}

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

} // namespace

struct Pcre2Matcher::Compiled {
    std::unique_ptr<pcre2_code, CodeDeleter> code;
    bool jit = false;

    // The JIT's own entry skips the checks that pcre2_match makes on every call.
    int match(std::string_view text, std::size_t start, pcre2_match_data* data) const
    {
        const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
        if (jit) return pcre2_jit_match(code.get(), subject, text.size(), start, 0, data, nullptr);
        return pcre2_match(code.get(), subject, text.size(), start, 0, data, nullptr);
    }
};

// Defined here, where Compiled is complete, as the unique_ptr needs in order to delete it.
Pcre2Matcher::Pcre2Matcher() = default;
Pcre2Matcher::~Pcre2Matcher() = default;

void Pcre2Matcher::set_pattern(std::string_view pattern)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error, &offset, nullptr);
    if (code == nullptr)
        throw MatcherError("matcher: the pattern does not compile at " + std::to_string(offset) + ": " +
                           pcre2_message(error));
    auto compiled = std::make_unique<Compiled>();
    compiled->code.reset(code);
    // Without JIT the interpreter still gives the same matches, only slower.
    compiled->jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
    // Replaced only now, so a pattern that does not compile leaves the previous one in use.
    m_compiled = std::move(compiled);
}

void Pcre2Matcher::set_global(bool global)
{
    m_global = global;
}

MatchList Pcre2Matcher::execute(SharedText text) const
{
    if (!m_compiled) throw MatcherError("matcher: no pattern is set");
    if (!text) throw MatcherError("matcher: no text to run over");
    const MatchData data(pcre2_match_data_create_from_pattern(m_compiled->code.get(), nullptr));
    if (!data) throw MatcherError("matcher: out of memory for the match data");
    // Taken before the next line moves text away.
    const std::string_view subject = *text;
    MatchList matches(std::move(text));
    // Pages hold about one anchor a kilobyte: room for those, made once.
    if (m_global) matches.reserve(subject.size() / 1024 + 16);
    // The offsets live in the match data and each match overwrites them, so one pointer serves the
    // whole loop.
    const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(data.get());
    PCRE2_SIZE start = 0;
    // The end itself is a valid start, since an empty match can lie there. With a* over "baa", the
    // global matches are 0+0, 1+2 and 3+0; start then becomes 4 and the loop ends.
    while (start <= subject.size()) {
        const int result = m_compiled->match(subject, start, data.get());
        if (result == PCRE2_ERROR_NOMATCH) break;
        // Other negative results are errors, such as a match limit reached; the matches found so
        // far are dropped.
        if (result < 0) throw MatcherError("matcher: " + pcre2_message(result));
        matches.add(bounds[0], bounds[1] - bounds[0]);
        if (!m_global) break;
        // An empty match would repeat forever; step past it.
        start = bounds[1] > bounds[0] ? bounds[1] : bounds[1] + 1;
    }
    return matches;
}

MatcherFactory pcre2_matcher_factory()
{
    return [] { return std::make_unique<Pcre2Matcher>(); };
}

} // namespace wendaro
