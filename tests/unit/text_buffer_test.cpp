#include "app/page_source/text_buffer.h"
#include "tests/unit/text_fixtures.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace wendaro::testing {
namespace {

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

} // namespace
} // namespace wendaro::testing
