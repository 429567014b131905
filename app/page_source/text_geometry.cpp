#include "app/page_source/text_geometry.h"

#include <algorithm>

namespace wendaro {

namespace {

// Bytes between checkpoints: the longest walk that a lookup takes.
constexpr std::size_t checkpoint_spacing = 512;
// The most bytes that a span holds: a run of characters without width could
// otherwise hand a whole line to the layout.
constexpr std::size_t longest_span = 16384;

} // namespace

TextGeometry::TextGeometry(const TextBuffer& buffer) : m_buffer(buffer) {}

void TextGeometry::measure(const Advances& advances)
{
    m_advances = &advances;
    for (char32_t c = 0; c < m_ascii.size(); ++c)
        m_ascii[c] = advances.advance(c);
    m_tab = std::max(advances.tab_width(), 1);
    std::vector<Checkpoint> checkpoints;
    std::vector<std::int64_t> widths(m_buffer.line_count());
    for (std::size_t line = 0; line < m_buffer.line_count(); ++line)
        widths[line] = measure_line(line, checkpoints);
    m_checkpoints.swap(checkpoints);
    m_widths.swap(widths);
    find_widest();
}

void TextGeometry::remeasure(std::size_t first, std::size_t old_last, std::size_t old_end, std::size_t new_last)
{
    const std::size_t start = m_buffer.line_start(first);
    const std::size_t new_end =
        new_last + 1 < m_buffer.line_count() ? m_buffer.line_start(new_last + 1) : m_buffer.size();
    const auto by_offset = [](const Checkpoint& c, std::size_t offset) { return c.offset < offset; };
    const auto begin = std::lower_bound(m_checkpoints.begin(), m_checkpoints.end(), start, by_offset);
    const auto end = std::lower_bound(begin, m_checkpoints.end(), old_end, by_offset);
    for (auto later = end; later != m_checkpoints.end(); ++later)
        later->offset = later->offset + new_end - old_end;
    std::vector<Checkpoint> found;
    std::vector<std::int64_t> widths;
    for (std::size_t line = first; line <= new_last; ++line)
        widths.push_back(measure_line(line, found));
    const auto at = m_checkpoints.erase(begin, end);
    m_checkpoints.insert(at, found.begin(), found.end());
    const auto first_width = m_widths.begin() + static_cast<std::ptrdiff_t>(first);
    const auto width_at = m_widths.erase(first_width, first_width + static_cast<std::ptrdiff_t>(old_last - first + 1));
    m_widths.insert(width_at, widths.begin(), widths.end());
    find_widest();
}

std::int64_t TextGeometry::x_of(std::size_t offset) const
{
    const std::size_t line = m_buffer.line_of(offset);
    Checkpoint pen = start_for_offset(line, offset);
    const std::string_view text = m_buffer.text();
    while (pen.offset < offset)
        pen.x = after(decode_utf8(text, pen.offset), pen.x);
    return pen.x;
}

std::size_t TextGeometry::offset_at(std::size_t line, std::int64_t x) const
{
    Checkpoint pen = start_for_x(line, x);
    const std::size_t end = m_buffer.line_end(line);
    const std::string_view text = m_buffer.text();
    while (pen.offset < end) {
        std::size_t next = pen.offset;
        const std::int64_t next_x = after(decode_utf8(text, next), pen.x);
        if (next_x > x) return x - pen.x < next_x - x ? pen.offset : next;
        pen = {next, next_x};
    }
    return end;
}

TextGeometry::Span TextGeometry::span(std::size_t line, std::int64_t left, std::int64_t right) const
{
    Checkpoint pen = start_for_x(line, left);
    const std::size_t end = m_buffer.line_end(line);
    const std::string_view text = m_buffer.text();
    Span found{end, end, 0};
    while (pen.offset < end && pen.x < right && (found.from == end || pen.offset - found.from < longest_span)) {
        std::size_t next = pen.offset;
        const std::int64_t next_x = after(decode_utf8(text, next), pen.x);
        if (next_x > left && found.from == end) found = {pen.offset, end, pen.x};
        pen = {next, next_x};
    }
    found.to = std::max(found.from, pen.offset);
    return found;
}

std::int64_t TextGeometry::after(char32_t character, std::int64_t x) const
{
    if (character == '\t') return (x / m_tab + 1) * m_tab;
    if (character < m_ascii.size()) return x + m_ascii[character];
    return x + m_advances->advance(character);
}

std::int64_t TextGeometry::measure_line(std::size_t line, std::vector<Checkpoint>& checkpoints) const
{
    const std::string_view text = m_buffer.text();
    const std::size_t end = m_buffer.line_end(line);
    std::size_t offset = m_buffer.line_start(line);
    std::size_t last_checkpoint = offset;
    std::int64_t x = 0;
    while (offset < end) {
        if (offset - last_checkpoint >= checkpoint_spacing) {
            checkpoints.push_back({offset, x});
            last_checkpoint = offset;
        }
        const auto byte = static_cast<unsigned char>(text[offset]);
        if (byte < 0x80 && byte != '\t') {
            x += m_ascii[byte];
            ++offset;
        } else {
            x = after(decode_utf8(text, offset), x);
        }
    }
    return x;
}

TextGeometry::Checkpoint TextGeometry::start_for_offset(std::size_t line, std::size_t offset) const
{
    const auto later = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), offset,
                                        [](std::size_t o, const Checkpoint& c) { return o < c.offset; });
    if (later == m_checkpoints.begin()) return {m_buffer.line_start(line), 0};
    const Checkpoint& before = *std::prev(later);
    if (before.offset < m_buffer.line_start(line)) return {m_buffer.line_start(line), 0};
    return before;
}

TextGeometry::Checkpoint TextGeometry::start_for_x(std::size_t line, std::int64_t x) const
{
    const auto by_offset = [](const Checkpoint& c, std::size_t offset) { return c.offset < offset; };
    const auto begin =
        std::lower_bound(m_checkpoints.begin(), m_checkpoints.end(), m_buffer.line_start(line), by_offset);
    const auto end = std::lower_bound(begin, m_checkpoints.end(), m_buffer.line_end(line) + 1, by_offset);
    const auto later =
        std::upper_bound(begin, end, x, [](std::int64_t value, const Checkpoint& c) { return value < c.x; });
    if (later == begin) return {m_buffer.line_start(line), 0};
    return *std::prev(later);
}

void TextGeometry::find_widest()
{
    m_widest = m_widths.empty() ? 0 : *std::max_element(m_widths.begin(), m_widths.end());
}

} // namespace wendaro
