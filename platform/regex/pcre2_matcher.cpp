#define PCRE2_CODE_UNIT_WIDTH 8
#include "platform/regex/pcre2_matcher.h"

#include <pcre2.h>

#include <array>

namespace wendaro {
namespace {

std::string pcre2_message(int code)
{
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
};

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
    pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    m_compiled = std::move(compiled);
}

void Pcre2Matcher::set_global(bool global)
{
    m_global = global;
}

MatchList Pcre2Matcher::execute(std::string_view text) const
{
    if (!m_compiled) throw MatcherError("matcher: no pattern is set");
    const MatchData data(pcre2_match_data_create_from_pattern(m_compiled->code.get(), nullptr));
    if (!data) throw MatcherError("matcher: out of memory for the match data");
    MatchList matches;
    PCRE2_SIZE start = 0;
    while (start <= text.size()) {
        const int result = pcre2_match(m_compiled->code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                                       start, 0, data.get(), nullptr);
        if (result == PCRE2_ERROR_NOMATCH) break;
        if (result < 0) throw MatcherError("matcher: " + pcre2_message(result));
        const PCRE2_SIZE* bounds = pcre2_get_ovector_pointer(data.get());
        matches.emplace_back(text.substr(bounds[0], bounds[1] - bounds[0]));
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
