/*
 * Checks how TextGeometry turns byte offsets into horizontal positions and back, and how it keeps
 * the widest line up to date. A buffer is filled and measured once; after an edit, remeasure is
 * told which lines changed. The tests with edits compare the result with a second geometry
 * measured from scratch over the same text. FixedAdvances keeps the sums simple enough to work out
 * by hand.
 */
#include "app/page_source/text_buffer.h"
#include "app/page_source/text_geometry.h"
#include "tests/unit/text_fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace wendaro::testing {
namespace {

class TextGeometryTest : public ::testing::Test {
protected:
    void assign(std::string text)
    {
        // The buffer is filled first, since measure reads the text through the geometry's link to
        // it.
        buffer.assign(std::move(text));
        geometry.measure(advances);
    }

    FixedAdvances advances;
    TextBuffer buffer;
    TextGeometry geometry{buffer};
};

TEST_F(TextGeometryTest, PositionsSumTheAdvancesWithTabStops)
{
    // The tab moves from 20 to the stop at 80, and the two-byte character spans 80 to 105. Its
    // middle is at 92.5, so 84 goes to its start at offset 3 and 95 to its end at 5. Places beyond
    // a line are held to its ends, 6 and 7 here.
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
        // Since 997 leaves 3 when divided by 7, the probes fall on every place in the repeating
        // group of seven characters, wide and narrow.
        if (i % 997 == 0) {
            ASSERT_EQ(geometry.x_of(offset), x);
            ASSERT_EQ(geometry.offset_at(0, x), offset);
        }
        offset += i % 7 == 0 ? 2 : 1;
        x += i % 7 == 0 ? 25 : 10;
    }
    EXPECT_EQ(geometry.widest(), x);
    // The range covers five "a", one two-byte character and two more "a", 9 bytes in all. The
    // limit of 12 leaves room for a neighbour at either edge but not for a span that starts far
    // back.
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
    // The fixed seed repeats the same run of numbers, so a failing round can be met again.
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        const std::size_t from =
            boundary_before(buffer, std::uniform_int_distribution<std::size_t>(0, buffer.size())(random));
        const std::size_t to = buffer.next_boundary(from);
        std::size_t first = buffer.line_of(from);
        // An edit at the very start of a line touches the break before it, so the line above is
        // measured again too.
        if (first > 0 && from == buffer.line_start(first)) --first;
        // The old last line and its end are read before replace, as the buffer can't tell them
        // afterwards. The new last line is looked up after it, from the count of bytes inserted.
        const std::size_t old_last = buffer.line_of(to);
        const std::size_t old_end =
            old_last + 1 < buffer.line_count() ? buffer.line_start(old_last + 1) : buffer.size();
        const std::size_t inserted = buffer.replace(from, to, round % 3 == 0 ? "\n" : "\xC3\xA9xy");
        geometry.remeasure(first, old_last, old_end, buffer.line_of(from + inserted));
        TextBuffer fresh_buffer;
        fresh_buffer.assign(buffer.text());
        TextGeometry fresh{fresh_buffer};
        fresh.measure(advances);
        ASSERT_EQ(geometry.widest(), fresh.widest());
        for (std::size_t probe = 0; probe < buffer.size(); probe += 37) {
            // x_of is asked only at character boundaries. This steps back by one byte at most
            // here, so the loop still moves on by at least 36.
            probe = boundary_before(buffer, probe);
            ASSERT_EQ(geometry.x_of(probe), fresh.x_of(probe)) << "round " << round << " offset " << probe;
        }
    }
}

TEST_F(TextGeometryTest, SpanOfCharactersWithoutWidthStaysShort)
{
    // 'z' stands for a character without width, such as a zero-width space.
    assign("a" + std::string(1'000'000, 'z') + "a");
    // The whole line is only 20 units wide, so going by width alone, a span up to 1000 would take
    // in all 1,000,002 bytes.
    const TextGeometry::Span span = geometry.span(0, 0, 1000);
    EXPECT_GT(span.to, span.from);
    EXPECT_EQ(span.to - span.from, 16'384u) << "a span holds 16 KiB at the most";
}

// Many lines of different widths, the widest of them emptied one after
// another: the widest left is known each time, also once every line that was
// among the widest has gone.
TEST_F(TextGeometryTest, TheWidestStaysExactAsTheWidestLinesAreEmptied)
{
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += std::string(static_cast<std::size_t>(i % 7 + i / 3 + 1), 'w') + "\n";
    assign(text);
    for (int round = 0; round < 60; ++round) {
        // Every character is one byte and equally wide, so the longest line is the widest. Only a
        // longer line replaces the choice, so the empty last line is never picked and widest_line
        // + 1 exists.
        std::size_t widest_line = 0;
        for (std::size_t line = 0; line < buffer.line_count(); ++line)
            if (buffer.line_end(line) - buffer.line_start(line) >
                buffer.line_end(widest_line) - buffer.line_start(widest_line))
                widest_line = line;
        const std::size_t old_end = buffer.line_start(widest_line + 1);
        buffer.replace(buffer.line_start(widest_line), buffer.line_end(widest_line), "");
        // The emptied line keeps its number and serves as first, old last and new last. Its old
        // end had to be read before the replace.
        geometry.remeasure(widest_line, widest_line, old_end, widest_line);
        TextBuffer fresh_buffer;
        fresh_buffer.assign(buffer.text());
        TextGeometry fresh{fresh_buffer};
        fresh.measure(advances);
        ASSERT_EQ(geometry.widest(), fresh.widest()) << "round " << round;
    }
    EXPECT_EQ(geometry.widest(), 0);
}

} // namespace
} // namespace wendaro::testing
