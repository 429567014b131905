// Horizontal positions in the page-source box, free of any toolkit. Every
// few hundred characters a checkpoint of the pen position is measured once,
// so that the position of any character, or the character at any position,
// is found by walking a short stretch only. Of the lines' widths only the
// widest few are kept: a page of millions of lines needs no more.
#pragma once

#include "app/page_source/text_buffer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace wendaro {

// Horizontal advances of a font, in Pango units (1/1024 pixel).
class Advances {
public:
    virtual ~Advances() = default;
    virtual std::int32_t advance(char32_t character) const = 0;
    // Tabs stop at every multiple of this width.
    virtual std::int32_t tab_width() const = 0;
};

// The widest lines, a few of them, so that the widest stays known through
// edits without a width for every line: no line left out is wider than the
// narrowest kept.
class WidestLines {
public:
    void clear();
    void note(std::size_t line, std::int64_t width);
    // Lines first to old_last have become first to new_last: the old ones
    // are forgotten, those after them renumbered.
    void replace(std::size_t first, std::size_t old_last, std::size_t new_last);
    // False when the lines kept no longer tell the widest.
    bool known() const { return !m_kept.empty(); }
    std::int64_t widest() const;

private:
    struct Line {
        std::size_t line;
        std::int64_t width;
    };
    static constexpr std::size_t most_kept = 16;

    std::vector<Line> m_kept;
    // No line left out is wider.
    std::int64_t m_floor = INT64_MIN;
};

class TextGeometry {
public:
    // The characters of a line that overlap a horizontal range.
    struct Span {
        std::size_t from;
        std::size_t to;
        std::int64_t x;
    };

    explicit TextGeometry(const TextBuffer& buffer);

    // Measures every line again; `advances` must outlive the geometry or the next call.
    void measure(const Advances& advances);
    // After the buffer's lines `first` to `old_last` (which ended at byte
    // `old_end`) became its lines `first` to `new_last`.
    void remeasure(std::size_t first, std::size_t old_last, std::size_t old_end, std::size_t new_last);

    std::int64_t widest() const { return m_widest; }
    std::int64_t x_of(std::size_t offset) const;
    // The character boundary of the line nearest to `x`.
    std::size_t offset_at(std::size_t line, std::int64_t x) const;
    Span span(std::size_t line, std::int64_t left, std::int64_t right) const;
    // Where the pen stands after `character`, drawn at `x`.
    std::int64_t after(char32_t character, std::int64_t x) const;

private:
    struct Checkpoint {
        std::size_t offset;
        std::int64_t x;
    };

    std::int64_t measure_line(std::size_t line, std::vector<Checkpoint>& checkpoints) const;
    std::int64_t plain_run(std::string_view text, std::size_t& offset, std::size_t limit, std::int64_t x) const;
    void rescan_widths();
    Checkpoint start_for_offset(std::size_t line, std::size_t offset) const;
    Checkpoint start_for_x(std::size_t line, std::int64_t x) const;

    const TextBuffer& m_buffer;
    const Advances* m_advances = nullptr;
    std::array<std::int32_t, 128> m_ascii{};
    std::int32_t m_tab = 1;
    std::vector<Checkpoint> m_checkpoints;
    WidestLines m_widest_lines;
    std::int64_t m_widest = 0;
};

} // namespace wendaro
