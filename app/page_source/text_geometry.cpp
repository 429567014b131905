#include "app/page_source/text_geometry.h"

#include <algorithm>
#include <cstring>

namespace wendaro {

namespace {

// Bytes between checkpoints: the longest walk that a lookup takes.
constexpr std::size_t checkpoint_spacing = 512;
// The most bytes that a span holds: a run of characters without width could
// otherwise hand a whole line to the layout.
constexpr std::size_t longest_span = 16384;

// Whether none of the eight bytes is a tab or from 0x80 up.
bool all_plain(std::uint64_t word)
{
    constexpr std::uint64_t low_bits = 0x0101010101010101;
    constexpr std::uint64_t high_bits = 0x8080808080808080;
    // A tab byte becomes 0 here, and subtracting 1 from it gives 0xFF, with the high bit set; 'A'
    // gives 0x48, then 0x47, which ~0x48 masks to 0x07.
    const std::uint64_t tabs = word ^ (low_bits * '\t');
    return ((word | ((tabs - low_bits) & ~tabs)) & high_bits) == 0;
}

} // namespace

// Lines left out are no wider than m_floor, so while a line is kept, the widest kept is the widest
// of the text. At INT64_MIN no line has been left out.
void WidestLines::clear()
{
    m_kept.clear();
    m_floor = INT64_MIN;
}

// A line that does not make it among those kept raises the floor to its
// width; so does one that a wider line puts out.
void WidestLines::note(std::size_t line, std::int64_t width)
{
    // Every line kept is at least as wide as the floor.
    if (m_kept.size() == most_kept ? width <= m_floor : width < m_floor) return;
    if (m_kept.size() < most_kept) {
        m_kept.push_back({line, width});
        return;
    }
    const auto narrowest =
        std::min_element(m_kept.begin(), m_kept.end(), [](const Line& a, const Line& b) { return a.width < b.width; });
    if (width <= narrowest->width) {
        m_floor = std::max(m_floor, width);
        return;
    }
    m_floor = std::max(m_floor, narrowest->width);
    *narrowest = {line, width};
}

void WidestLines::replace(std::size_t first, std::size_t old_last, std::size_t new_last)
{
    std::erase_if(m_kept, [&](const Line& kept) { return kept.line >= first && kept.line <= old_last; });
    for (Line& kept : m_kept)
        if (kept.line > old_last) kept.line = kept.line - old_last + new_last;
}

std::int64_t WidestLines::widest() const
{
    const auto widest =
        std::max_element(m_kept.begin(), m_kept.end(), [](const Line& a, const Line& b) { return a.width < b.width; });
    return widest == m_kept.end() ? 0 : widest->width;
}

TextGeometry::TextGeometry(const TextBuffer& buffer) : m_buffer(buffer) {}

void TextGeometry::measure(const Advances& advances)
{
    m_advances = &advances;
    for (char32_t c = 0; c < m_ascii.size(); ++c)
        m_ascii[c] = advances.advance(c);
    m_tab = std::max(advances.tab_width(), 1);
    std::vector<Checkpoint> checkpoints;
    m_widest_lines.clear();
    for (std::size_t line = 0; line < m_buffer.line_count(); ++line)
        m_widest_lines.note(line, measure_line(line, checkpoints));
    m_checkpoints.swap(checkpoints);
    m_widest = m_widest_lines.widest();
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
    m_widest_lines.replace(first, old_last, new_last);
    for (std::size_t line = first; line <= new_last; ++line)
        m_widest_lines.note(line, measure_line(line, found));
    const auto at = m_checkpoints.erase(begin, end);
    m_checkpoints.insert(at, found.begin(), found.end());
    if (!m_widest_lines.known()) rescan_widths();
    m_widest = m_widest_lines.widest();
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
        // The nearer edge wins, a tie going to the far one: for a character from 10 to 18, x 13
        // gives its start and x 14 the offset after it.
        if (next_x > x) return x - pen.x < next_x - x ? pen.offset : next;
        pen = {next, next_x};
    }
    return end;
}

// Takes the characters that reach into left to right, cut off at longest_span. With characters 10
// wide and a range of 25 to 45, a line starting at offset 0 gives offsets 2 to 5 and x 20, where
// the first begins. With none in reach the span is empty at the line's end.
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
    // The next stop strictly after x: with stops 32 apart, 31 goes to 32 and 32 to 64.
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
        // The limit stops a plain run where a checkpoint is due: a line of 1100 letters gets them
        // at 512 and 1024. A longer character may carry the pen a few bytes past.
        x = plain_run(text, offset, std::min(end, last_checkpoint + checkpoint_spacing), x);
        if (offset >= end) break;
        if (offset - last_checkpoint >= checkpoint_spacing) {
            checkpoints.push_back({offset, x});
            last_checkpoint = offset;
            continue;
        }
        x = after(decode_utf8(text, offset), x);
    }
    return x;
}

// The pen after the plain ASCII from offset on, up to limit or the first tab
// or other character; most of a page goes by this table alone, eight bytes
// at a time.
std::int64_t TextGeometry::plain_run(std::string_view text, std::size_t& offset, std::size_t limit,
                                     std::int64_t x) const
{
    const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (; offset + sizeof(std::uint64_t) <= limit; offset += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + offset, sizeof word);
        if (!all_plain(word)) break;
        const auto* const b = bytes + offset;
        x += (m_ascii[b[0]] + m_ascii[b[1]]) + (m_ascii[b[2]] + m_ascii[b[3]]) + (m_ascii[b[4]] + m_ascii[b[5]]) +
             (m_ascii[b[6]] + m_ascii[b[7]]);
    }
    for (; offset < limit; ++offset) {
        const unsigned char byte = bytes[offset];
        if (byte >= 0x80 || byte == '\t') break;
        x += m_ascii[byte];
    }
    return x;
}

// When the widest lines kept have all been edited away, every line tells its
// width again, each from its last checkpoint.
void TextGeometry::rescan_widths()
{
    // Without this the old floor would turn away lines narrower than it.
    m_widest_lines.clear();
    for (std::size_t line = 0; line < m_buffer.line_count(); ++line)
        m_widest_lines.note(line, x_of(m_buffer.line_end(line)));
}

TextGeometry::Checkpoint TextGeometry::start_for_offset(std::size_t line, std::size_t offset) const
{
    const auto later = std::upper_bound(m_checkpoints.begin(), m_checkpoints.end(), offset,
                                        [](std::size_t o, const Checkpoint& c) { return o < c.offset; });
    if (later == m_checkpoints.begin()) return {m_buffer.line_start(line), 0};
    const Checkpoint& before = *std::prev(later);
    // The checkpoint found may belong to an earlier line, whose x means nothing here.
    if (before.offset < m_buffer.line_start(line)) return {m_buffer.line_start(line), 0};
    return before;
}

TextGeometry::Checkpoint TextGeometry::start_for_x(std::size_t line, std::int64_t x) const
{
    const auto by_offset = [](const Checkpoint& c, std::size_t offset) { return c.offset < offset; };
    const auto begin =
        std::lower_bound(m_checkpoints.begin(), m_checkpoints.end(), m_buffer.line_start(line), by_offset);
    const auto end = std::lower_bound(begin, m_checkpoints.end(), m_buffer.line_end(line) + 1, by_offset);
    // Searching by x needs x not to fall along the line, so advances must not be negative. With
    // checkpoints at x 4000 and 8000, 5000 starts from the first and 3999 from the line's start.
    const auto later =
        std::upper_bound(begin, end, x, [](std::int64_t value, const Checkpoint& c) { return value < c.x; });
    if (later == begin) return {m_buffer.line_start(line), 0};
    return *std::prev(later);
}

} // namespace wendaro
