#include "app/page_source/text_editor.h"

#include <algorithm>

namespace wendaro {

TextEditor::TextEditor(const Advances& advances) : m_advances(advances) {}

void TextEditor::set_text(std::string text)
{
    if (m_observer) m_observer->replacing(0, m_buffer.size());
    m_buffer.assign(std::move(text));
    if (m_observer) m_observer->replaced(0, m_buffer.size());
    m_geometry.measure(m_advances);
    m_caret = m_anchor = 0;
    m_goal_x.reset();
}

void TextEditor::remeasure()
{
    m_geometry.measure(m_advances);
    m_goal_x.reset();
}

TextEditor::Range TextEditor::selection() const
{
    return {std::min(m_caret, m_anchor), std::max(m_caret, m_anchor)};
}

std::string TextEditor::selected_text() const
{
    const Range range = selection();
    return m_buffer.text().substr(range.from, range.to - range.from);
}

TextEditor::Range TextEditor::around_caret(std::size_t characters) const
{
    const std::size_t line = m_buffer.line_of(m_caret);
    Range range{m_caret, m_caret};
    for (std::size_t i = 0; i < characters && range.from > m_buffer.line_start(line); ++i)
        range.from = m_buffer.previous_boundary(range.from);
    for (std::size_t i = 0; i < characters && range.to < m_buffer.line_end(line); ++i)
        range.to = m_buffer.next_boundary(range.to);
    return range;
}

void TextEditor::move(Motion motion, bool extend, std::size_t page_rows)
{
    const bool vertical_motion =
        motion == Motion::Up || motion == Motion::Down || motion == Motion::PageUp || motion == Motion::PageDown;
    if (!vertical_motion) m_goal_x.reset();
    // Without Shift, Left and Right first collapse a selection to its side.
    if (has_selection() && !extend && (motion == Motion::Left || motion == Motion::Right)) {
        m_caret = m_anchor = motion == Motion::Left ? selection().from : selection().to;
        return;
    }
    m_caret = target(motion, page_rows);
    if (!extend) m_anchor = m_caret;
}

void TextEditor::place(std::size_t line, std::int64_t x, bool extend)
{
    m_goal_x.reset();
    m_caret = m_geometry.offset_at(std::min(line, m_buffer.line_count() - 1), x);
    if (!extend) m_anchor = m_caret;
}

void TextEditor::select_all()
{
    m_anchor = 0;
    m_caret = m_buffer.size();
}

void TextEditor::select_word()
{
    // Stepping one character on before word_left keeps a caret at a word's start in that word. In
    // "ab cd" a caret at 3 gives 3 to 5; a caret on the space at 2 stays the anchor, and
    // word_right then takes the gap and "cd".
    m_anchor = word_character_at(m_caret) ? word_left(m_buffer.next_boundary(m_caret)) : m_caret;
    m_caret = word_right(m_anchor);
}

void TextEditor::insert(std::string_view text)
{
    replace(selection(), text);
}

void TextEditor::erase(Motion motion)
{
    if (!has_selection()) {
        const std::size_t other = target(motion, 1);
        // With the anchor moved, the deleted range is an ordinary selection; at the text's start
        // Left leaves it empty and nothing is deleted.
        m_anchor = other;
    }
    replace(selection(), "");
}

std::size_t TextEditor::target(Motion motion, std::size_t page_rows)
{
    const std::size_t line = m_buffer.line_of(m_caret);
    // A page of no rows still moves one line.
    const auto rows = static_cast<std::ptrdiff_t>(std::max<std::size_t>(page_rows, 1));
    switch (motion) {
    case Motion::Left:
        return m_buffer.previous_boundary(m_caret);
    case Motion::Right:
        return m_buffer.next_boundary(m_caret);
    case Motion::WordLeft:
        return word_left(m_caret);
    case Motion::WordRight:
        return word_right(m_caret);
    case Motion::LineStart:
        return m_buffer.line_start(line);
    case Motion::LineEnd:
        return m_buffer.line_end(line);
    case Motion::TextStart:
        return 0;
    case Motion::TextEnd:
        return m_buffer.size();
    case Motion::Up:
        return vertical(-1);
    case Motion::Down:
        return vertical(1);
    case Motion::PageUp:
        return vertical(-rows);
    case Motion::PageDown:
        return vertical(rows);
    }
    return m_caret;
}

std::size_t TextEditor::vertical(std::ptrdiff_t lines)
{
    // Kept over a run of vertical moves, so passing a short line does not pull the caret left for
    // good.
    if (!m_goal_x) m_goal_x = m_geometry.x_of(m_caret);
    const auto line = static_cast<std::ptrdiff_t>(m_buffer.line_of(m_caret)) + lines;
    const auto last = static_cast<std::ptrdiff_t>(m_buffer.line_count()) - 1;
    if (line < 0) return 0;
    if (line > last) return m_buffer.size();
    return m_geometry.offset_at(static_cast<std::size_t>(line), *m_goal_x);
}

// Words are runs of letters and digits; everything else, breaks included, lies between them.
bool TextEditor::word_character_at(std::size_t offset) const
{
    if (offset >= m_buffer.size()) return false;
    const auto byte = static_cast<unsigned char>(m_buffer.text()[offset]);
    // Setting bit 0x20 folds capitals onto small letters: 'Q' (0x51) becomes 'q' (0x71).
    // Characters beyond ASCII count as word characters whatever they are, and so does the
    // underscore.
    return byte >= 0x80 || (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') ||
           byte == '_';
}

std::size_t TextEditor::word_left(std::size_t offset) const
{
    while (offset > 0 && !word_character_at(m_buffer.previous_boundary(offset)))
        offset = m_buffer.previous_boundary(offset);
    while (offset > 0 && word_character_at(m_buffer.previous_boundary(offset)))
        offset = m_buffer.previous_boundary(offset);
    return offset;
}

std::size_t TextEditor::word_right(std::size_t offset) const
{
    while (offset < m_buffer.size() && !word_character_at(offset))
        offset = m_buffer.next_boundary(offset);
    while (offset < m_buffer.size() && word_character_at(offset))
        offset = m_buffer.next_boundary(offset);
    return offset;
}

void TextEditor::replace(Range range, std::string_view text)
{
    // A CR just before the edited bytes may join an LF that comes in, so its
    // line is measured again too.
    std::size_t first = m_buffer.line_of(range.from);
    if (first > 0 && range.from == m_buffer.line_start(first)) --first;
    const std::size_t old_last = m_buffer.line_of(range.to);
    const std::size_t old_end =
        old_last + 1 < m_buffer.line_count() ? m_buffer.line_start(old_last + 1) : m_buffer.size();
    if (m_observer) m_observer->replacing(range.from, range.to);
    const std::size_t inserted = m_buffer.replace(range.from, range.to, text);
    if (m_observer) m_observer->replaced(range.from, inserted);
    m_geometry.remeasure(first, old_last, old_end, m_buffer.line_of(range.from + inserted));
    m_caret = m_anchor = after_breaks(range.from + inserted);
    m_goal_x.reset();
}

// An edit can bring a CR and an LF together around the caret; the caret then
// goes past the line break that they now make.
std::size_t TextEditor::after_breaks(std::size_t offset) const
{
    const std::string& text = m_buffer.text();
    // Deleting the x from CR x LF leaves offset 1, inside the new break; the caret goes to 2, the
    // next line's start.
    if (offset > 0 && offset < text.size() && text[offset - 1] == '\r' && text[offset] == '\n') return offset + 1;
    return offset;
}

} // namespace wendaro
