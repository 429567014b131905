#include "app/text_buffer.h"
#include "app/text_geometry.h"

#include <gtest/gtest.h>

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
    while (offset > 0 && offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80)
        --offset;
    if (offset > 0 && offset < text.size() && text[offset] == '\n' && text[offset - 1] == '\r') --offset;
    return offset;
}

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
    EXPECT_EQ(starts_of(buffer), (std::vector<std::size_t>{0, 5, 9, 15, 20}));
    EXPECT_EQ(buffer.line_end(0), 3u);
    EXPECT_EQ(buffer.line_end(1), 8u);
    EXPECT_EQ(buffer.line_end(3), 19u);
    EXPECT_EQ(buffer.line_of(4), 0u);
    EXPECT_EQ(buffer.line_of(5), 1u);
    EXPECT_EQ(buffer.line_of(20), 4u);
    EXPECT_EQ(buffer.next_boundary(3), 5u);
    EXPECT_EQ(buffer.previous_boundary(5), 3u);
}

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
    const std::string pieces[] = {"", "\r", "\n", "\r\n", "ab", "\xC3\xA9", "x\ry", std::string("\0", 1)};
    std::mt19937 random(7);
    TextBuffer buffer;
    buffer.assign("start\r\nof\rthe\ntext");
    for (int round = 0; round < 2000; ++round) {
        const std::size_t from =
            boundary_before(buffer, std::uniform_int_distribution<std::size_t>(0, buffer.size())(random));
        std::size_t to = from;
        for (int n = std::uniform_int_distribution<int>(0, 2)(random); n > 0; --n)
            to = buffer.next_boundary(to);
        const std::string& piece = pieces[std::uniform_int_distribution<std::size_t>(0, 7)(random)];
        buffer.replace(from, to, piece);
        TextBuffer fresh;
        fresh.assign(buffer.text());
        ASSERT_EQ(fresh.text(), buffer.text());
        ASSERT_EQ(starts_of(buffer), starts_of(fresh)) << "round " << round;
    }
}

// Every ASCII character is 10 units wide, others 25; tabs stop every 80.
class FixedAdvances : public Advances {
public:
    std::int32_t advance(char32_t character) const override { return character < 0x80 ? 10 : 25; }
    std::int32_t tab_width() const override { return 80; }
};

class TextGeometryTest : public testing::Test {
protected:
    void assign(std::string_view text)
    {
        buffer.assign(text);
        geometry.measure(advances);
    }

    FixedAdvances advances;
    TextBuffer buffer;
    TextGeometry geometry{buffer};
};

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
        if (i % 997 == 0) {
            ASSERT_EQ(geometry.x_of(offset), x);
            ASSERT_EQ(geometry.offset_at(0, x), offset);
        }
        offset += i % 7 == 0 ? 2 : 1;
        x += i % 7 == 0 ? 25 : 10;
    }
    EXPECT_EQ(geometry.widest(), x);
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
        if (first > 0 && from == buffer.line_start(first)) --first;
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
            probe = boundary_before(buffer, probe);
            ASSERT_EQ(geometry.x_of(probe), fresh.x_of(probe)) << "round " << round << " offset " << probe;
        }
    }
}

} // namespace
} // namespace wendaro
