#include "app/page_source/text_buffer.h"

#include "walk/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace wendaro {

namespace {

unsigned char byte_at(std::string_view bytes, std::size_t offset)
{
    return static_cast<unsigned char>(bytes[offset]);
}

bool is_break(char c)
{
    return c == '\n' || c == '\r';
}

// The offset of the next CR or LF at or after `from`, or the size. Most of
// a page lies between breaks: it is passed sixteen bytes at a time with SSE2
// (always there on x86-64), else eight at a time in a machine word.
std::size_t next_break(std::string_view text, std::size_t from)
{
#if defined(__SSE2__)
    const __m128i line_feed = _mm_set1_epi8('\n');
    const __m128i carriage_return = _mm_set1_epi8('\r');
    for (; from + 16 <= text.size(); from += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
        const int breaks =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, line_feed), _mm_cmpeq_epi8(block, carriage_return)));
        if (breaks != 0) return from + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(breaks)));
    }
#else
    constexpr std::uint64_t low_bits = 0x0101010101010101;
    constexpr std::uint64_t high_bits = 0x8080808080808080;
    const auto holds = [](std::uint64_t word, unsigned char byte) {
        const std::uint64_t differences = word ^ (low_bits * byte);
        return ((differences - low_bits) & ~differences & high_bits) != 0;
    };
    for (; from + sizeof(std::uint64_t) <= text.size(); from += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + from, sizeof word);
        if (holds(word, '\n') || holds(word, '\r')) break;
    }
#endif
    while (from < text.size() && !is_break(text[from]))
        ++from;
    return from;
}

bool continues_code_point(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// How many code points start in the 16 bytes at `bytes`: those that do not
// continue one, 10xxxxxx, which are below -64 as signed bytes.
int code_points_in_block(const char* bytes)
{
#if defined(__SSE2__)
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const int continuing = _mm_movemask_epi8(_mm_cmplt_epi8(block, _mm_set1_epi8(-64)));
    return 16 - std::popcount(static_cast<unsigned>(continuing));
#else
    int starts = 0;
    for (int i = 0; i < 16; ++i)
        starts += continues_code_point(static_cast<unsigned char>(bytes[i])) ? 0 : 1;
    return starts;
#endif
}

// Calls `found` with every line start but the first, in order. A break right
// after a break is taken without a search: some pages are little else.
template <typename Found> void for_each_line_start(std::string_view text, Found&& found)
{
    std::size_t at = 0;
    while (true) {
        if (at < text.size() && !is_break(text[at])) at = next_break(text, at);
        if (at >= text.size()) return;
        at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? std::size_t{2} : std::size_t{1};
        found(at);
    }
}

// Counted first, so that the index takes exactly the room it needs: a page
// of nothing but line breaks has as many lines as bytes.
std::vector<std::uint32_t> line_starts_of(std::string_view text)
{
    std::size_t count = 1;
    for_each_line_start(text, [&count](std::size_t) { ++count; });
    std::vector<std::uint32_t> starts;
    starts.reserve(count);
    starts.push_back(0);
    for_each_line_start(text, [&starts](std::size_t at) { starts.push_back(static_cast<std::uint32_t>(at)); });
    return starts;
}

void check_size(std::size_t size)
{
    if (size > TextBuffer::max_size) throw std::length_error("page source: texts of 4 GiB and more are not shown");
}

} // namespace

char32_t decode_utf8(std::string_view text, std::size_t& offset)
{
    const unsigned char lead = byte_at(text, offset++);
    if (lead < 0x80) return lead;
    const int trailing = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t code = static_cast<char32_t>(lead & (0x3F >> trailing));
    for (int i = 0; i < trailing; ++i)
        code = (code << 6) | (byte_at(text, offset++) & 0x3Fu);
    return code;
}

TextBuffer::TextBuffer() : m_text(std::make_shared<std::string>()), m_line_starts{0} {}

void TextBuffer::assign(std::string bytes)
{
    if (!is_clean_utf8(bytes)) bytes = make_valid_utf8(bytes);
    check_size(bytes.size());
    std::vector<std::uint32_t> starts = line_starts_of(bytes);
    m_text = std::make_shared<std::string>(std::move(bytes));
    m_line_starts.swap(starts);
}

std::size_t TextBuffer::replace(std::size_t from, std::size_t to, std::string_view bytes)
{
    const std::string inserted = make_valid_utf8(bytes);
    check_size(size() - (to - from) + inserted.size());
    own_text().replace(from, to - from, inserted);
    // Starts before `from` and after `to` stay line starts (shifted); only
    // those around the replaced bytes can come or go.
    const auto first = std::lower_bound(m_line_starts.begin(), m_line_starts.end(), std::max<std::size_t>(from, 1));
    const auto last = std::upper_bound(first, m_line_starts.end(), to);
    const std::size_t shift_from = static_cast<std::size_t>(last - m_line_starts.begin());
    std::vector<std::uint32_t> found;
    for (std::size_t offset = std::max<std::size_t>(from, 1); offset <= from + inserted.size(); ++offset)
        if (starts_line(offset)) found.push_back(static_cast<std::uint32_t>(offset));
    const std::size_t removed = static_cast<std::size_t>(last - first);
    // Modulo 2^32, which holds the shifted starts exactly.
    const auto shift = static_cast<std::uint32_t>(inserted.size() - (to - from));
    for (std::size_t i = shift_from; i < m_line_starts.size(); ++i)
        m_line_starts[i] += shift;
    const auto at = m_line_starts.erase(first, first + static_cast<std::ptrdiff_t>(removed));
    m_line_starts.insert(at, found.begin(), found.end());
    return inserted.size();
}

std::size_t TextBuffer::line_of(std::size_t offset) const
{
    const auto after = std::upper_bound(m_line_starts.begin(), m_line_starts.end(), offset);
    return static_cast<std::size_t>(std::distance(m_line_starts.begin(), after)) - 1;
}

std::size_t TextBuffer::next_boundary(std::size_t offset) const
{
    if (offset >= size()) return size();
    const std::size_t line = line_of(offset);
    if (offset == line_end(line)) return m_line_starts[line + 1];
    std::size_t next = offset;
    decode_utf8(text(), next);
    return next;
}

std::size_t TextBuffer::previous_boundary(std::size_t offset) const
{
    if (offset == 0) return 0;
    const std::size_t line = line_of(offset);
    if (offset == m_line_starts[line]) return line_end(line - 1);
    std::size_t previous = offset - 1;
    while (previous > 0 && continues_code_point(byte_at(text(), previous)))
        --previous;
    return previous;
}

std::size_t TextBuffer::code_points(std::size_t from, std::size_t to) const
{
    const char* const bytes = text().data();
    std::size_t count = 0;
    for (; from + 16 <= to; from += 16)
        count += static_cast<std::size_t>(code_points_in_block(bytes + from));
    for (; from < to; ++from)
        count += continues_code_point(static_cast<unsigned char>(bytes[from])) ? 0U : 1U;
    return count;
}

std::size_t TextBuffer::after_code_points(std::size_t from, std::size_t count) const
{
    const std::string& bytes = text();
    // Whole blocks whose code points all come before the one sought.
    for (; from + 16 <= bytes.size(); from += 16) {
        const auto starts = static_cast<std::size_t>(code_points_in_block(bytes.data() + from));
        if (starts > count) break;
        count -= starts;
    }
    for (; from < bytes.size(); ++from) {
        if (continues_code_point(byte_at(bytes, from))) continue;
        if (count == 0) return from;
        --count;
    }
    return bytes.size();
}

bool TextBuffer::starts_line(std::size_t offset) const
{
    const std::string& bytes = text();
    const char before = bytes[offset - 1];
    if (before == '\n') return true;
    return before == '\r' && (offset == bytes.size() || bytes[offset] != '\n');
}

// A shared text is never changed: an edit goes to a copy of its own.
std::string& TextBuffer::own_text()
{
    if (m_text.use_count() > 1) m_text = std::make_shared<std::string>(*m_text);
    return *m_text;
}

} // namespace wendaro
