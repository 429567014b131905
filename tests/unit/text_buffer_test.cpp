/*
 * Checks that a text buffer finds lines, character boundaries and code points just as a plain
 * reading of the same bytes would. The random tests join short pieces into texts, then compare the
 * buffer with a freshly assigned one or with the naive readers here. Their seeds are fixed, so a
 * failing round comes back on the next run. The last test follows one page's bytes through assign,
 * shared and replace.
 */
#include "app/page_source/text_buffer.h"
#include "tests/unit/text_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

// Asks for line_count starts, so a missing or extra line shows up in a comparison as well as a
// misplaced one.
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
    // The CR LF at 3 and 4 is one break, so the second line starts at 5. The CR at 19 ends the
    // text and still opens an empty line at 20, the text's size.
    EXPECT_EQ(starts_of(buffer), (std::vector<std::size_t>{0, 5, 9, 15, 20}));
    // A line's end lies before its break: 3 is the CR, not the LF after it.
    EXPECT_EQ(buffer.line_end(0), 3u);
    EXPECT_EQ(buffer.line_end(1), 8u);
    EXPECT_EQ(buffer.line_end(3), 19u);
    EXPECT_EQ(buffer.line_of(4), 0u);
    EXPECT_EQ(buffer.line_of(5), 1u);
    EXPECT_EQ(buffer.line_of(20), 4u);
    // A CR LF is crossed in one step both ways, so a caret never stops between its two bytes.
    EXPECT_EQ(buffer.next_boundary(3), 5u);
    EXPECT_EQ(buffer.previous_boundary(5), 3u);
}

TEST(TextBuffer, BoundariesStepOverWholeCharacters)
{
    TextBuffer buffer;
    // The characters start at 0, 1, 3 and 7 and take one, two, four and one bytes.
    buffer.assign("a\xC3\xA9\xF0\x9F\x98\x80z");
    EXPECT_EQ(buffer.next_boundary(1), 3u);
    EXPECT_EQ(buffer.next_boundary(3), 7u);
    EXPECT_EQ(buffer.previous_boundary(7), 3u);
    EXPECT_EQ(buffer.previous_boundary(3), 1u);
}

// Every edit must leave the same index that indexing the edited text afresh gives.
TEST(TextBuffer, ReplaceKeepsTheIndexOfAFreshAssign)
{
    // Lone CR and LF pieces matter most: a CR put right before an LF turns two breaks into one, so
    // the index changes beyond the replaced bytes. The NUL needs its length given, or the string
    // would be empty.
    const std::string pieces[] = {"", "\r", "\n", "\r\n", "ab", "\xC3\xA9", "x\ry", std::string("\0", 1)};
    std::mt19937 random(7);
    TextBuffer buffer;
    buffer.assign("start\r\nof\rthe\ntext");
    for (int round = 0; round < 2000; ++round) {
        const std::size_t from =
            boundary_before(buffer, std::uniform_int_distribution<std::size_t>(0, buffer.size())(random));
        // The range covers up to two characters, so a round may insert, delete, replace or do
        // nothing. Deleting what stands between a CR and an LF joins them too.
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

// Where lines start, read byte by byte.
std::vector<std::size_t> naive_starts(const std::string& text)
{
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        // In a CR LF the CR is passed over and the LF adds the start. For "a\r\nb\r" this gives 0,
        // 3 and 5, as the last CR has no LF after it.
        const bool crlf = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        if (text[i] == '\n' || (text[i] == '\r' && !crlf)) starts.push_back(i + 1);
    }
    return starts;
}

TEST(TextBuffer, IndexesTheLineStartsThatAByteByByteReadingFinds)
{
    // Neighbouring pieces form breaks across their seams, such as "\r" then "\n", while the eight
    // letters give longer stretches without a break.
    const std::string pieces[] = {"\r", "\n", "\r\n", "\n\r", "abcdefgh", "x", "\xC3\xA9"};
    std::mt19937 random(5);
    for (int round = 0; round < 500; ++round) {
        std::string text;
        for (int n = std::uniform_int_distribution<int>(0, 60)(random); n > 0; --n)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
        SCOPED_TRACE(::testing::PrintToString(text));
        TextBuffer buffer;
        buffer.assign(text);
        ASSERT_EQ(starts_of(buffer), naive_starts(text));
    }
    TextBuffer breaks;
    breaks.assign(std::string(100'000, '\n'));
    EXPECT_EQ(breaks.line_count(), 100'001u);
    EXPECT_EQ(breaks.line_of(99'999), 99'999u);
}

// The code points that start in bytes [from, to), and their offsets, read
// byte by byte.
std::vector<std::size_t> naive_code_point_starts(const std::string& text, std::size_t from, std::size_t to)
{
    std::vector<std::size_t> starts;
    // UTF-8 continuation bytes have 10 as their top bits, so the three bytes of "\xE2\x82\xAC"
    // count once, at the first.
    for (std::size_t i = from; i < to; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    return starts;
}

// Counted sixteen bytes at a time and by the byte at the ends, over texts
// of all lengths, from and to every boundary.
TEST(TextBuffer, CountsAndFindsCodePointsAsAByteByByteReadingDoes)
{
    // Pieces of one, two, three, four and sixteen bytes shift the characters against blocks of
    // sixteen.
    const std::string pieces[] = {"a", "\r\n", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "0123456789abcdef"};
    std::mt19937 random(3);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int n = std::uniform_int_distribution<int>(0, 40)(random); n > 0; --n)
            text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
        SCOPED_TRACE(::testing::PrintToString(text));
        TextBuffer buffer;
        buffer.assign(text);
        const std::vector<std::size_t> starts = naive_code_point_starts(text, 0, text.size());
        const std::size_t from =
            starts.empty() ? 0 : starts[std::uniform_int_distribution<std::size_t>(0, starts.size() - 1)(random)];
        // A code point can start inside a CR LF, where no boundary lies. The boundary before may
        // then fall short of from, and max keeps the range from running backwards.
        const std::size_t to = std::max(
            from, boundary_before(buffer, std::uniform_int_distribution<std::size_t>(from, text.size())(random)));
        ASSERT_EQ(buffer.code_points(0, text.size()), starts.size());
        ASSERT_EQ(buffer.code_points(from, to), naive_code_point_starts(text, from, to).size());
        const std::vector<std::size_t> after = naive_code_point_starts(text, from, text.size());
        // Count zero must give from itself, and passing the last code point must give the text's
        // end, which is no code point's start.
        for (std::size_t count = 0; count <= after.size(); ++count)
            ASSERT_EQ(buffer.after_code_points(from, count), count < after.size() ? after[count] : text.size());
    }
}

// The page goes into the buffer as it came, and what the buffer shared stays
// as it was when the text is edited afterwards.
TEST(TextBuffer, TakesItsTextOverAndKeepsWhatItSharedUnchanged)
{
    std::string page(100'000, 'p');
    // Kept before the move, to compare addresses later. The page is far too long for a string's
    // inline storage, so moving it hands over the same bytes.
    const char* const bytes = page.data();
    TextBuffer buffer;
    buffer.assign(std::move(page));
    EXPECT_EQ(buffer.text().data(), bytes) << "no copy of a valid page";
    const std::shared_ptr<const std::string> shared = buffer.shared();
    EXPECT_EQ(shared->data(), bytes);
    // The shared pointer is still held here, so the edit has to leave its string alone and put the
    // new text elsewhere.
    buffer.replace(0, 1, "\n");
    EXPECT_EQ(*shared, std::string(100'000, 'p'));
    EXPECT_EQ(buffer.text().substr(0, 2), "\np");
    EXPECT_EQ(buffer.line_count(), 2u);
}

} // namespace
} // namespace wendaro::testing
