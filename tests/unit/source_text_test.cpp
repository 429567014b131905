/*
 * Tests a text editor's model in layers: bytes are made valid UTF-8, a buffer holds them with an
 * index of line starts, a geometry maps byte offsets to x positions and back, and an editor moves
 * a caret and edits the text. Offsets count bytes, not characters. After a replace the geometry
 * has to be told which lines changed, and part of that can only be read before the edit. Several
 * tests compare an object updated edit by edit with one built afresh from the same text.
 */
#include "app/page_source/text_buffer.h"
#include "app/page_source/text_editor.h"
#include "app/page_source/text_geometry.h"
#include "walk/utf8.h"

#include <gtest/gtest.h>

#include <memory>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace wendaro {
namespace {

const std::string fffd = "\xEF\xBF\xBD";

TEST(MakeValidUtf8, ReplacesBadBytesAndNulOnly)
{
    struct Case {
        std::string bytes;
        std::string valid;
    };
    // The number of replacement characters follows how far a sequence was well formed. F0 9F 98 is
    // a correct start that is cut short and gives one, while in ED A0 80 the A0 may not follow ED,
    // so each of the three bytes gives its own. The NUL case passes its length, since a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"plain <a href=\"x\">", "plain <a href=\"x\">"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {std::string("a\0b", 3), "a" + fffd + "b"},
        {"\x80", fffd},
        {"\xC0\xAF", fffd + fffd},                       // overlong
        {"\xED\xA0\x80", fffd + fffd + fffd},            // surrogate
        {"\xE2\x82", fffd},                              // cut at the end
        {"\xE2\x82x", fffd + "x"},                       // cut before ASCII
        {"\xF0\x9F\x98", fffd},                          // one for the whole truncated sequence
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // beyond U+10FFFF
        {"\xFF\xFE", fffd + fffd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(make_valid_utf8(c.bytes), c.valid);
    }
}

// The character boundary at or before a random offset: not inside a
// multi-byte character, nor between CR and LF.
std::size_t boundary_before(const TextBuffer& buffer, std::size_t offset)
{
    const std::string& text = buffer.text();
    // Continuation bytes have 10 as their top two bits. In "\xC3\xA9" offset 1 steps back to 0.
    // The end of the text is a boundary already and is left alone.
    while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
        --offset;
    // An edit between CR and LF would split one line break into two, so the offset moves to before
    // the CR.
    if (offset > 0 && offset < text.size() && text[offset] == '\n' && text[offset - 1] == '\r') --offset;
    return offset;
}

// Reads the whole index out through line_start, so that two buffers can be compared in one
// assertion.
std::vector<std::size_t> starts_of(const TextBuffer& buffer)
{
    std::vector<std::size_t> starts;
    for (std::size_t line = 0; line < buffer.line_count(); ++line)
        starts.push_back(buffer.line_start(line));
    return starts;
}

TEST(TextBuffer, LinesBreakAtCrLfLfAndCr)
{
    TextBuffer buffer;
    buffer.assign("one\r\ntwo\nthree\rfour\r");
    // CR LF at 3 and 4 is one break, so the second line starts at 5. The CR at 19 ends the text
    // and still opens an empty fifth line at 20.
    EXPECT_EQ(starts_of(buffer), (std::vector<std::size_t>{0, 5, 9, 15, 20}));
    EXPECT_EQ(buffer.line_end(0), 3u);
    EXPECT_EQ(buffer.line_end(1), 8u);
    EXPECT_EQ(buffer.line_end(3), 19u);
    // Offset 4 is the LF of the first break; it belongs to the line it ends.
    EXPECT_EQ(buffer.line_of(4), 0u);
    EXPECT_EQ(buffer.line_of(5), 1u);
    EXPECT_EQ(buffer.line_of(20), 4u);
    EXPECT_EQ(buffer.next_boundary(3), 5u);
    EXPECT_EQ(buffer.previous_boundary(5), 3u);
}

// The characters start at 0, 1, 3 and 7: one byte, two bytes, four bytes, one byte.
TEST(TextBuffer, BoundariesStepOverWholeCharacters)
{
    TextBuffer buffer;
    buffer.assign("a\xC3\xA9\xF0\x9F\x98\x80z");
    EXPECT_EQ(buffer.next_boundary(1), 3u);
    EXPECT_EQ(buffer.next_boundary(3), 7u);
    EXPECT_EQ(buffer.previous_boundary(7), 3u);
    EXPECT_EQ(buffer.previous_boundary(3), 1u);
}

// Every edit must leave the same index that indexing the edited text afresh gives.
TEST(TextBuffer, ReplaceKeepsTheIndexOfAFreshAssign)
{
    // Lone CR and LF pieces let an edit join two neighbours into one CR LF or part an existing
    // pair, which changes line starts outside the replaced range.
    const std::string pieces[] = {"", "\r", "\n", "\r\n", "ab", "\xC3\xA9", "x\ry", std::string("\0", 1)};
    std::mt19937 random(7);
    TextBuffer buffer;
    buffer.assign("start\r\nof\rthe\ntext");
    for (int round = 0; round < 2000; ++round) {
        // The upper bound is inclusive, so an edit can also fall at the very end of the text.
        const std::size_t from =
            boundary_before(buffer, std::uniform_int_distribution<std::size_t>(0, buffer.size())(random));
        // The range covers up to two characters and grows by whole boundaries. At the end of the
        // text next_boundary has to stay where it is, or the range would run past the buffer.
        std::size_t to = from;
        for (int n = std::uniform_int_distribution<int>(0, 2)(random); n > 0; --n)
            to = buffer.next_boundary(to);
        const std::string& piece = pieces[std::uniform_int_distribution<std::size_t>(0, 7)(random)];
        buffer.replace(from, to, piece);
        TextBuffer fresh;
        fresh.assign(buffer.text());
        // Assigning the buffer's own text must change nothing, so replace has to leave text that
        // is already valid, also after the NUL piece. The check is fatal because later rounds edit
        // the same buffer.
        ASSERT_EQ(fresh.text(), buffer.text());
        ASSERT_EQ(starts_of(buffer), starts_of(fresh)) << "round " << round;
    }
}

// Where lines start, read byte by byte.
std::vector<std::size_t> naive_starts(const std::string& text)
{
    // The list holds one element, 0: even an empty text has one line.
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The CR of a CR LF adds nothing, as its LF adds the start. For "a\r\nb" the CR at 1 is
        // passed over and the LF at 2 gives 3.
        const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (text[i] == '\n' || (text[i] == '\r' && !crlf)) starts.push_back(i + 1);
    }
    return starts;
}

TEST(TextBuffer, IndexesTheLineStartsThatAByteByByteReadingFinds)
{
    const std::string pieces[] = {"\r", "\n", "\r\n", "\n\r", "abcdefgh", "x", "\xC3\xA9"};
    std::mt19937 random(5);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        // No piece at all is a possible draw, so the empty text is covered too.
        for (int n = std::uniform_int_distribution<int>(0, 60)(random); n > 0; --n)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
        // PrintToString escapes the control characters, which keeps CR and LF readable in a
        // failure message.
        SCOPED_TRACE(::testing::PrintToString(text));
        TextBuffer buffer;
        buffer.assign(text);
        ASSERT_EQ(starts_of(buffer), naive_starts(text));
    }
    TextBuffer breaks;
    breaks.assign(std::string(100'000, '\n'));
    // Every LF opens a line after it, which makes one line more than there are breaks. The last
    // LF, at 99,999, belongs to the line it ends.
    EXPECT_EQ(breaks.line_count(), 100'001u);
    EXPECT_EQ(breaks.line_of(99'999), 99'999u);
}

// The page goes into the buffer as it came, and what the buffer shared stays
// as it was when the text is edited afterwards.
TEST(TextBuffer, TakesItsTextOverAndKeepsWhatItSharedUnchanged)
{
    // The text must be long enough to live on the heap: moving a string kept inside its own object
    // would change the address compared below.
    std::string page(100'000, 'p');
    const char* const bytes = page.data();
    TextBuffer buffer;
    buffer.assign(std::move(page));
    EXPECT_EQ(buffer.text().data(), bytes) << "no copy of a valid page";
    // Holding this share across the replace is the point: the edit may not write into a string
    // that somebody else still reads.
    const std::shared_ptr<const std::string> shared = buffer.shared();
    EXPECT_EQ(shared->data(), bytes);
    buffer.replace(0, 1, "\n");
    EXPECT_EQ(*shared, std::string(100'000, 'p'));
    EXPECT_EQ(buffer.text().substr(0, 2), "\np");
    EXPECT_EQ(buffer.line_count(), 2u);
}

// Every ASCII character is 10 units wide, others 25; tabs stop every 80.
class FixedAdvances : public Advances {
public:
    std::int32_t advance(char32_t character) const override
    {
        // Has to come before the ASCII test, which would otherwise give 'z' a width of 10.
        if (character == 'z') return 0;
        return character < 0x80 ? 10 : 25;
    }
    std::int32_t tab_width() const override { return 80; }
};

// The geometry is built from the buffer, so the buffer must stay declared before it: members are
// constructed in the order of their declaration.
class TextGeometryTest : public testing::Test {
protected:
    // Measures the whole text again after replacing it. Tests that edit the buffer directly call
    // remeasure instead.
    void assign(std::string text)
    {
        buffer.assign(std::move(text));
        geometry.measure(advances);
    }

    FixedAdvances advances;
    TextBuffer buffer;
    TextGeometry geometry{buffer};
};

// The tab starts at x 20 and runs to the stop at 80, and the two-byte character after it covers 80
// to 105. An x inside a character goes to the nearer edge: 84 gives its start at 3, 95 its end at
// 5. An x beyond the line is held to the line, so 1000 gives 6, before the LF, and -5 on the
// second line gives its start at 7.
TEST_F(TextGeometryTest, PositionsSumTheAdvancesWithTabStops)
{
    assign("ab\t\xC3\xA9x\nxy");
    EXPECT_EQ(geometry.x_of(0), 0);
    EXPECT_EQ(geometry.x_of(2), 20);
    EXPECT_EQ(geometry.x_of(3), 80);
    EXPECT_EQ(geometry.x_of(5), 105);
    EXPECT_EQ(geometry.x_of(7), 0);
    EXPECT_EQ(geometry.x_of(8), 10);
    EXPECT_EQ(geometry.widest(), 115);
    EXPECT_EQ(geometry.offset_at(0, 84), 3u);
    EXPECT_EQ(geometry.offset_at(0, 95), 5u);
    EXPECT_EQ(geometry.offset_at(0, 1000), 6u);
    EXPECT_EQ(geometry.offset_at(1, -5), 7u);
}

TEST_F(TextGeometryTest, LongLineFindsAnyPlaceThroughCheckpoints)
{
    std::string line;
    for (int i = 0; i < 100000; ++i)
        line += i % 7 == 0 ? "\xC3\xA9" : "a";
    assign(line);
    std::size_t offset = 0;
    std::int64_t x = 0;
    for (int i = 0; i < 100000; ++i) {
        // 997 is not a multiple of 7, so the probes fall on wide and narrow characters in turn and
        // not on one place of the pattern.
        if (i % 997 == 0) {
            ASSERT_EQ(geometry.x_of(offset), x);
            ASSERT_EQ(geometry.offset_at(0, x), offset);
        }
        offset += i % 7 == 0 ? 2 : 1;
        x += i % 7 == 0 ? 25 : 10;
    }
    EXPECT_EQ(geometry.widest(), x);
    // The span may start before the x asked for but not after it, and may end short of 500100 by
    // less than the widest character, 25. Seven characters take 85 units in 8 bytes, so 12 bytes
    // leave little to spare for a range of 95.
    const TextGeometry::Span span = geometry.span(0, 500005, 500100);
    EXPECT_EQ(geometry.x_of(span.from), span.x);
    EXPECT_LE(span.x, 500005);
    EXPECT_GT(geometry.x_of(span.to), 500100 - 25);
    EXPECT_LE(span.to - span.from, 12u);
}

TEST_F(TextGeometryTest, RemeasureAfterAnEditMatchesAFreshMeasure)
{
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += i % 500 == 499 ? "\r\n" : i % 9 == 0 ? "\t" : "w";
    assign(text);
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        const std::size_t from =
            boundary_before(buffer, std::uniform_int_distribution<std::size_t>(0, buffer.size())(random));
        const std::size_t to = buffer.next_boundary(from);
        std::size_t first = buffer.line_of(from);
        // Text put in at a line's start can join the break before it: an LF typed after a lone CR
        // makes one CR LF, and the line above changes too.
        if (first > 0 && from == buffer.line_start(first)) --first;
        // The last line touched and the end of that line describe the old text, so both must be
        // read before the replace.
        const std::size_t old_last = buffer.line_of(to);
        // The last line has no next line to take a start from, so its end is the size of the text.
        const std::size_t old_end =
            old_last + 1 < buffer.line_count() ? buffer.line_start(old_last + 1) : buffer.size();
        const std::size_t inserted = buffer.replace(from, to, round % 3 == 0 ? "\n" : "\xC3\xA9xy");
        // The first three arguments bound the lines before the edit; the last is the line in which
        // the inserted text now ends.
        geometry.remeasure(first, old_last, old_end, buffer.line_of(from + inserted));
        TextBuffer fresh_buffer;
        fresh_buffer.assign(buffer.text());
        TextGeometry fresh{fresh_buffer};
        fresh.measure(advances);
        ASSERT_EQ(geometry.widest(), fresh.widest());
        for (std::size_t probe = 0; probe < buffer.size(); probe += 37) {
            // The step back is a few bytes at most, so adding 37 still moves the probe forward and
            // the loop ends.
            probe = boundary_before(buffer, probe);
            ASSERT_EQ(geometry.x_of(probe), fresh.x_of(probe)) << "round " << round << " offset " << probe;
        }
    }
}

// Many lines of different widths, the widest of them emptied one after
// another: the widest left is known each time, also once every line that was
// among the widest has gone.
TEST_F(TextGeometryTest, TheWidestStaysExactAsTheWidestLinesAreEmptied)
{
    std::string text;
    // The widths rise unevenly and repeat. The widest line is the one for i = 55, with 6 + 18 + 1
    // = 25 characters, and it is not the last.
    for (int i = 0; i < 60; ++i)
        text += std::string(static_cast<std::size_t>(i % 7 + i / 3 + 1), 'w') + "\n";
    assign(text);
    for (int round = 0; round < 60; ++round) {
        std::size_t widest_line = 0;
        // Byte counts can stand for widths here because every character is a 'w'. The strict
        // comparison keeps the first of equally wide lines.
        for (std::size_t line = 0; line < buffer.line_count(); ++line)
            if (buffer.line_end(line) - buffer.line_start(line) >
                buffer.line_end(widest_line) - buffer.line_start(widest_line))
                widest_line = line;
        // The next line exists in every round: the text ends in LF, so an empty line follows the
        // sixty that get emptied.
        const std::size_t old_end = buffer.line_start(widest_line + 1);
        // The line break stays, so line numbers do not shift and the same number serves as first,
        // old last and new last line.
        buffer.replace(buffer.line_start(widest_line), buffer.line_end(widest_line), "");
        geometry.remeasure(widest_line, widest_line, old_end, widest_line);
        TextBuffer fresh_buffer;
        fresh_buffer.assign(buffer.text());
        TextGeometry fresh{fresh_buffer};
        fresh.measure(advances);
        ASSERT_EQ(geometry.widest(), fresh.widest()) << "round " << round;
    }
    EXPECT_EQ(geometry.widest(), 0);
}

// The text has 15 bytes with lines starting at 0, 5 and 10, and mixes both kinds of break with a
// two-byte character at 7. The editor is built from the advances, so they are declared first.
class TextEditorTest : public testing::Test {
protected:
    TextEditorTest() { editor.set_text("one\r\ntw\xC3\xA9\nthree"); }

    FixedAdvances advances;
    TextEditor editor{advances};
};

TEST_F(TextEditorTest, InsertsAndDeletesAtStartMiddleAndEnd)
{
    // A case runs its moves, then types unless typed is empty, then erases if a motion is given.
    // An erase takes away what lies between the caret and where that motion would lead. "Delete a
    // word" goes to 3 and removes bytes 3 to 8, the line break and the word after it.
    struct Case {
        const char* name;
        std::vector<Motion> moves;
        std::string typed;
        std::optional<Motion> erase;
        std::string text;
        std::size_t caret;
    };
    const Case cases[] = {
        {"type at start", {}, "<a>", {}, "<a>one\r\ntw\xC3\xA9\nthree", 3},
        {"type in the middle", {Motion::Down, Motion::Right}, "xy", {}, "one\r\ntxyw\xC3\xA9\nthree", 8},
        {"type at end", {Motion::TextEnd}, "\xE2\x82\xAC", {}, "one\r\ntw\xC3\xA9\nthree\xE2\x82\xAC", 18},
        {"break typed", {Motion::Right}, "\n", {}, "o\nne\r\ntw\xC3\xA9\nthree", 2},
        {"backspace at start", {}, "", Motion::Left, "one\r\ntw\xC3\xA9\nthree", 0},
        {"backspace over a multi-byte character",
         {Motion::Down, Motion::LineEnd},
         "",
         Motion::Left,
         "one\r\ntw\nthree",
         7},
        {"backspace joins lines over CR LF",
         {Motion::Down, Motion::LineStart},
         "",
         Motion::Left,
         "onetw\xC3\xA9\nthree",
         3},
        {"delete at end", {Motion::TextEnd}, "", Motion::Right, "one\r\ntw\xC3\xA9\nthree", 15},
        {"delete in the middle", {Motion::Right}, "", Motion::Right, "oe\r\ntw\xC3\xA9\nthree", 1},
        {"delete a word", {Motion::WordRight}, "", Motion::WordRight, "one\nthree", 3},
        {"bad bytes typed", {}, "\xFF", {}, "\xEF\xBF\xBDone\r\ntw\xC3\xA9\nthree", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also puts the caret back at the start, which every case counts from.
        editor.set_text("one\r\ntw\xC3\xA9\nthree");
        for (Motion move : c.moves)
            editor.move(move, false);
        if (!c.typed.empty()) editor.insert(c.typed);
        if (c.erase) editor.erase(*c.erase);
        EXPECT_EQ(editor.buffer().text(), c.text);
        EXPECT_EQ(editor.caret(), c.caret);
        TextBuffer fresh;
        fresh.assign(c.text);
        EXPECT_EQ(editor.buffer().line_count(), fresh.line_count());
    }
}

TEST_F(TextEditorTest, CaretStepsOverLineBreaksAndWholeCharacters)
{
    // "one\r\ntw\xC3\xA9\nthree": lines start at 0, 5 and 10.
    struct Case {
        Motion motion;
        std::size_t caret;
    };
    // The steps form one walk, each starting where the one before ended, so their order matters
    // and the first wrong caret ends the test. Right from 3 goes to 5 over CR LF, and Left from 9
    // goes to 7 over the two-byte character. PageDown from 0 reaches the end of the text at 15,
    // not the start of the last line.
    const Case walk[] = {
        {Motion::LineEnd, 3},   {Motion::Right, 5},     {Motion::Left, 3},      {Motion::Right, 5},
        {Motion::Right, 6},     {Motion::Right, 7},     {Motion::Right, 9},     {Motion::Right, 10},
        {Motion::Left, 9},      {Motion::Left, 7},      {Motion::Up, 2},        {Motion::Down, 7},
        {Motion::Down, 12},     {Motion::TextEnd, 15},  {Motion::Right, 15},    {Motion::WordLeft, 10},
        {Motion::WordLeft, 5},  {Motion::WordRight, 9}, {Motion::TextStart, 0}, {Motion::Left, 0},
        {Motion::PageDown, 15}, {Motion::PageUp, 0},
    };
    for (const Case& step : walk) {
        editor.move(step.motion, false, 5);
        ASSERT_EQ(editor.caret(), step.caret) << "after motion " << static_cast<int>(step.motion);
    }
}

// The caret starts at x 60. The line "x" is too short and holds it at its end, 8, yet the next
// Down returns to x 60 at 15.
TEST_F(TextEditorTest, UpAndDownKeepTheirColumnOverShortLines)
{
    editor.set_text("abcdef\nx\nabcdef");
    editor.move(Motion::LineEnd, false);
    editor.move(Motion::Down, false);
    EXPECT_EQ(editor.caret(), 8u);
    editor.move(Motion::Down, false);
    EXPECT_EQ(editor.caret(), 15u);
    editor.move(Motion::Up, false);
    // Left goes from 8 to 7, x 0, and that replaces the remembered 60, so Down lands on 9.
    editor.move(Motion::Left, false);
    editor.move(Motion::Down, false);
    EXPECT_EQ(editor.caret(), 9u) << "a horizontal move sets a new column";
}

TEST_F(TextEditorTest, SelectsByShiftMouseWordAndAll)
{
    editor.move(Motion::Right, false);
    editor.move(Motion::Down, true);
    EXPECT_EQ(editor.selected_text(), "ne\r\nt");
    editor.move(Motion::Left, false);
    EXPECT_FALSE(editor.has_selection());
    EXPECT_EQ(editor.caret(), 1u) << "Left collapses to the selection's start";
    // On the second line x 12 is nearest to 10, which is offset 6, before the 'w'. The second call
    // extends the selection from there to the end of the text, and the insert then replaces it.
    editor.place(1, 12, false);
    editor.place(2, 1000, true);
    EXPECT_EQ(editor.selected_text(), "w\xC3\xA9\nthree");
    editor.insert("X");
    EXPECT_EQ(editor.buffer().text(), "one\r\ntX");
    editor.place(0, 15, false);
    editor.select_word();
    EXPECT_EQ(editor.selected_text(), "one");
    editor.select_all();
    EXPECT_EQ(editor.selected_text(), editor.buffer().text());
}

TEST_F(TextEditorTest, AroundTheCaretStaysInItsLine)
{
    editor.set_text("first\n\xC3\xA9\xC3\xA9qrst\r\nlast");
    editor.move(Motion::Down, false);
    editor.move(Motion::Right, false);
    // The count is in characters and stops at the line's edges: only one character lies before the
    // caret, and the two after it take three bytes.
    const TextEditor::Range near = editor.around_caret(2);
    EXPECT_EQ(editor.buffer().text().substr(near.from, near.to - near.from), "\xC3\xA9\xC3\xA9q");
    const TextEditor::Range whole = editor.around_caret(100);
    EXPECT_EQ(editor.buffer().text().substr(whole.from, whole.to - whole.from), "\xC3\xA9\xC3\xA9qrst");
}

// All the zero-width characters share x 10, so a limit by x alone would return the whole line of a
// million bytes. The span has to be cut by length too, yet never be empty, or a caller going on
// from its end would not advance.
TEST_F(TextGeometryTest, SpanOfCharactersWithoutWidthStaysShort)
{
    // 'z' stands for a character without width, such as a zero-width space.
    assign("a" + std::string(1'000'000, 'z') + "a");
    const TextGeometry::Span span = geometry.span(0, 0, 1000);
    EXPECT_GT(span.to, span.from);
    EXPECT_LE(span.to - span.from, 65536u);
}

} // namespace
} // namespace wendaro
