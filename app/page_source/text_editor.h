// Editing in the page-source box, free of any toolkit: the caret, the
// selection, the motions of the keys and the edits, kept in step with the
// line index and the measured positions.
#pragma once

#include "app/page_source/text_buffer.h"
#include "app/page_source/text_geometry.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wendaro {

enum class Motion {
    Left,
    Right,
    WordLeft,
    WordRight,
    LineStart,
    LineEnd,
    TextStart,
    TextEnd,
    Up,
    Down,
    PageUp,
    PageDown,
};

class TextEditor {
public:
    struct Range {
        std::size_t from;
        std::size_t to;
    };

    // Told of every change of the text, an edit or a new text: before the
    // bytes [from, to) go, and once `inserted` bytes stand in their place.
    class Observer {
    public:
        virtual void replacing(std::size_t from, std::size_t to) = 0;
        virtual void replaced(std::size_t from, std::size_t inserted) = 0;

    protected:
        ~Observer() = default;
    };

    // `advances` must outlive the editor.
    explicit TextEditor(const Advances& advances);
    // One at a time; it must outlive the editor, or be set to nullptr first.
    void set_observer(Observer* observer) { m_observer = observer; }

    // Replaces everything, taking the text over, and puts the caret at the start.
    void set_text(std::string text);
    // Measures again after the font changed.
    void remeasure();

    const TextBuffer& buffer() const { return m_buffer; }
    const TextGeometry& geometry() const { return m_geometry; }
    std::size_t caret() const { return m_caret; }
    Range selection() const;
    bool has_selection() const { return m_caret != m_anchor; }
    std::string selected_text() const;
    // Up to `characters` characters of the caret's line on either side of it.
    Range around_caret(std::size_t characters) const;

    // `extend` keeps the anchor, as Shift does; a page is `page_rows` lines.
    void move(Motion motion, bool extend, std::size_t page_rows = 1);
    // The caret to the character boundary nearest to `x` in `line`.
    void place(std::size_t line, std::int64_t x, bool extend);
    void select_all();
    void select_word();
    // Replaces the selection, or inserts at the caret.
    void insert(std::string_view text);
    // Deletes the selection, or from the caret to where `motion` leads.
    void erase(Motion motion);

private:
    std::size_t target(Motion motion, std::size_t page_rows);
    std::size_t vertical(std::ptrdiff_t lines);
    std::size_t word_left(std::size_t offset) const;
    std::size_t word_right(std::size_t offset) const;
    bool word_character_at(std::size_t offset) const;
    void replace(Range range, std::string_view text);
    std::size_t after_breaks(std::size_t offset) const;

    const Advances& m_advances;
    Observer* m_observer = nullptr;
    TextBuffer m_buffer;
    TextGeometry m_geometry{m_buffer};
    std::size_t m_caret = 0;
    std::size_t m_anchor = 0;
    // Up and Down keep to the column where vertical movement began.
    std::optional<std::int64_t> m_goal_x;
};

} // namespace wendaro
