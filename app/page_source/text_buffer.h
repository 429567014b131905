// The page-source box's text, free of any toolkit: one buffer of valid UTF-8
// and the byte offsets where its lines start, so that a position finds its
// line by binary search however long the text or its lines are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wendaro {

// The code point that starts at `offset` of valid UTF-8; `offset` moves past it.
char32_t decode_utf8(std::string_view text, std::size_t& offset);

// A line break is CR LF, LF or CR; every text has at least one (empty) line.
class TextBuffer {
public:
    // Line starts take four bytes each, so a text stays below 4 GiB.
    static constexpr std::size_t max_size = UINT32_MAX;

    TextBuffer();

    // Takes the bytes over, made valid UTF-8 where they are not; throws
    // std::length_error beyond max_size.
    void assign(std::string bytes);
    // Replaces the bytes [from, to), which lie on character boundaries;
    // returns how many bytes went in.
    std::size_t replace(std::size_t from, std::size_t to, std::string_view bytes);

    const std::string& text() const { return *m_text; }
    // The text as it stands, without a copy; the next edit copies it first,
    // so what was shared stays as it was.
    std::shared_ptr<const std::string> shared() const { return m_text; }
    std::size_t size() const { return m_text->size(); }
    std::size_t line_count() const { return m_line_starts.size(); }
    std::size_t line_start(std::size_t line) const { return m_line_starts[line]; }
    // Where the line's text ends, before its break.
    std::size_t line_end(std::size_t line) const
    {
        if (line + 1 == m_line_starts.size()) return size();
        std::size_t end = m_line_starts[line + 1] - std::size_t{1};
        const std::string& bytes = text();
        if (bytes[end] == '\n' && end > m_line_starts[line] && bytes[end - 1] == '\r') --end;
        return end;
    }
    std::size_t line_of(std::size_t offset) const;
    // The character boundaries next to `offset`; a line break counts as one character.
    std::size_t next_boundary(std::size_t offset) const;
    std::size_t previous_boundary(std::size_t offset) const;

    // Characters as assistive technologies count them: code points, so that
    // CR LF is two. How many the bytes [from, to) hold, which lie on their
    // boundaries.
    std::size_t code_points(std::size_t from, std::size_t to) const;
    // Where the code point `count` code points after the one at `from`
    // starts; the size when the text holds fewer.
    std::size_t after_code_points(std::size_t from, std::size_t count) const;

private:
    bool starts_line(std::size_t offset) const;
    std::string& own_text();

    std::shared_ptr<std::string> m_text;
    std::vector<std::uint32_t> m_line_starts;
};

} // namespace wendaro
