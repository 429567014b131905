#include "app/page_source/text_buffer.h"

#include "walk/utf8.h"

#include <algorithm>
#include <iterator>

namespace wendaro {

namespace {

unsigned char byte_at(std::string_view bytes, std::size_t offset)
{
    return static_cast<unsigned char>(bytes[offset]);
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

TextBuffer::TextBuffer() : m_line_starts{0} {}

void TextBuffer::assign(std::string_view bytes)
{
    // Fresh storage, so that a short page does not keep the last long one's.
    std::string valid = make_valid_utf8(bytes);
    m_text.swap(valid);
    std::vector<std::size_t> starts{0};
    for (std::size_t offset = 1; offset <= m_text.size(); ++offset)
        if (starts_line(offset)) starts.push_back(offset);
    m_line_starts.swap(starts);
}

std::size_t TextBuffer::replace(std::size_t from, std::size_t to, std::string_view bytes)
{
    const std::string inserted = make_valid_utf8(bytes);
    m_text.replace(from, to - from, inserted);
    // Starts before `from` and after `to` stay line starts (shifted); only
    // those around the replaced bytes can come or go.
    const auto first = std::lower_bound(m_line_starts.begin(), m_line_starts.end(), std::max<std::size_t>(from, 1));
    const auto last = std::upper_bound(first, m_line_starts.end(), to);
    const std::size_t shift_from = static_cast<std::size_t>(last - m_line_starts.begin());
    std::vector<std::size_t> found;
    for (std::size_t offset = std::max<std::size_t>(from, 1); offset <= from + inserted.size(); ++offset)
        if (starts_line(offset)) found.push_back(offset);
    const std::size_t removed = static_cast<std::size_t>(last - first);
    for (std::size_t i = shift_from; i < m_line_starts.size(); ++i)
        m_line_starts[i] = m_line_starts[i] + inserted.size() - (to - from);
    const auto at = m_line_starts.erase(first, first + static_cast<std::ptrdiff_t>(removed));
    m_line_starts.insert(at, found.begin(), found.end());
    return inserted.size();
}

std::size_t TextBuffer::line_end(std::size_t line) const
{
    if (line + 1 == m_line_starts.size()) return m_text.size();
    std::size_t end = m_line_starts[line + 1] - 1;
    if (m_text[end] == '\n' && end > m_line_starts[line] && m_text[end - 1] == '\r') --end;
    return end;
}

std::size_t TextBuffer::line_of(std::size_t offset) const
{
    const auto after = std::upper_bound(m_line_starts.begin(), m_line_starts.end(), offset);
    return static_cast<std::size_t>(std::distance(m_line_starts.begin(), after)) - 1;
}

std::size_t TextBuffer::next_boundary(std::size_t offset) const
{
    if (offset >= m_text.size()) return m_text.size();
    const std::size_t line = line_of(offset);
    if (offset == line_end(line)) return m_line_starts[line + 1];
    std::size_t next = offset;
    decode_utf8(m_text, next);
    return next;
}

std::size_t TextBuffer::previous_boundary(std::size_t offset) const
{
    if (offset == 0) return 0;
    const std::size_t line = line_of(offset);
    if (offset == m_line_starts[line]) return line_end(line - 1);
    std::size_t previous = offset - 1;
    while (previous > 0 && (byte_at(m_text, previous) & 0xC0) == 0x80)
        --previous;
    return previous;
}

bool TextBuffer::starts_line(std::size_t offset) const
{
    const char before = m_text[offset - 1];
    if (before == '\n') return true;
    return before == '\r' && (offset == m_text.size() || m_text[offset] != '\n');
}

} // namespace wendaro
