// The wide UTF-8 scan against a plain reading of the bytes one by one: every
// lead and second byte, the later bytes at the edges of their ranges, placed
// across the scan's 16- and 64-byte blocks, and random mixes of what pages
// hold.
#include "tests/doubles/utf8_check.h"
#include "walk/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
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

// How many bytes the well-formed sequence at i takes, or how many of its
// bytes fit before it goes wrong (at least one), as the reference reads it.
struct Reading {
    std::size_t length;
    bool whole;
};

Reading read_sequence(std::string_view text, std::size_t i)
{
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const testing::Utf8Lead lead = testing::utf8_lead(at(i));
    if (lead.length == 0) return {1, false};
    std::size_t fits = 1;
    for (; fits < lead.length && i + fits < text.size(); ++fits) {
        const unsigned char byte = at(i + fits);
        const bool good = fits == 1 ? byte >= lead.lowest_second && byte <= lead.highest_second : (byte & 0xC0) == 0x80;
        if (!good) break;
    }
    return {fits, fits == lead.length};
}

std::size_t reference_clean_length(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] != '\0') {
        const Reading reading = read_sequence(text, i);
        if (!reading.whole) break;
        i += reading.length;
    }
    return i;
}

std::string reference_valid(std::string_view text)
{
    std::string valid;
    for (std::size_t i = 0; i < text.size();) {
        const Reading reading = text[i] == '\0' ? Reading{1, false} : read_sequence(text, i);
        valid += reading.whole ? std::string(text.substr(i, reading.length)) : fffd;
        i += reading.length;
    }
    return valid;
}

std::size_t reference_ascii_length(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] > 0)
        ++i;
    return i;
}

// Bytes after `padding` bytes of ASCII and before a run of it, so that they
// meet the scan at the edges of its 16- and 64-byte blocks.
class PlacedBytes {
public:
    bool read_as_the_reference(std::string_view bytes)
    {
        for (const std::size_t padding : {std::size_t{0}, std::size_t{14}, std::size_t{62}, std::size_t{63}}) {
            m_text.assign(padding, 'a').append(bytes).append(130, 'z');
            if (clean_utf8_length(m_text) != reference_clean_length(m_text)) return false;
        }
        return true;
    }

private:
    std::string m_text;
};

TEST(Utf8Scan, TakesEveryLeadAndSecondByteWithTheLaterBytesAtTheirEdgesAsTheReferenceDoes)
{
    const char edges[] = {'\x00', '\x41', '\x7F', '\x80', '\x8F', '\x90', '\xBF', '\xC0', '\xFF'};
    PlacedBytes placed;
    for (int lead = 0; lead < 256; ++lead) {
        for (int second = 0; second < 256; ++second) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(second)};
            std::vector<std::string> sequences{pair};
            for (const char third : edges) {
                sequences.push_back(pair + third);
                if (lead < 0xF0) continue;
                for (const char fourth : edges)
                    sequences.push_back(pair + third + fourth);
            }
            for (const std::string& sequence : sequences)
                ASSERT_TRUE(placed.read_as_the_reference(sequence)) << ::testing::PrintToString(sequence);
        }
    }
}

// Runs of plain text of any length between the pieces that pages hold,
// good and bad.
std::string random_text(std::mt19937& random)
{
    const std::string pieces[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xD0\x9F",     std::string(1, '\0'),
                                  "\xFF",     "\xE2\x82",     "\xC0\xAF",         "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                  "\x80"};
    std::string text;
    const int count = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < count; ++i) {
        text += std::string(std::uniform_int_distribution<std::size_t>(0, 80)(random), 'x');
        text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(random)];
    }
    return text;
}

TEST(Utf8Scan, ReadsRandomMixesOfPlainTextAndPiecesAsTheReferenceDoes)
{
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = random_text(random);
        SCOPED_TRACE(::testing::PrintToString(text));
        ASSERT_EQ(clean_utf8_length(text), reference_clean_length(text));
        ASSERT_EQ(plain_ascii_length(text), reference_ascii_length(text));
        ASSERT_EQ(is_valid_utf8(text), testing::is_valid_utf8(text));
        ASSERT_EQ(make_valid_utf8(text), reference_valid(text));
    }
}

} // namespace
} // namespace wendaro
