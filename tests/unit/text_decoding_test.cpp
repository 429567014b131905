/*
 * Tests how a fetched body becomes UTF-8 text: first the encoding is chosen, then the bytes are
 * converted. A byte order mark wins over the header's charset, the header over a meta tag near the
 * start, and without a usable label the body is read as UTF-8 if it is valid and as windows-1252
 * if not. Bytes that do not decode, and NUL, become U+FFFD. Most tests are tables run through one
 * helper; windows-1252 is also compared with iconv byte by byte.
 */
#include "platform/fetch/text_decoding.h"
#include "tests/support/pages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace wendaro {
namespace {

using namespace std::string_literals;

const std::string fffd = "\xEF\xBF\xBD";
// Pushes a meta tag behind the first 1024 bytes, where it no longer counts.
const std::string past_prescan(1100, ' ');
// Longer than the eight bytes that plain text is scanned in, and not a multiple of them.
const std::string run(13, 'x');

// An empty content_type stands for a body without any header label. Bodies holding NUL use the s
// suffix, which keeps the full length. Some are split into two literals because a hex escape takes
// in every hex digit after it: "\xFEA" would be one escape, not FE and an 'A'.
struct DecodingCase {
    const char* name;
    std::string body;
    std::string content_type;
    std::string expected;
};

// Taking the array by reference lets the compiler deduce its length, so a new case needs no count.
template <std::size_t count> void expect_decoded(const DecodingCase (&cases)[count])
{
    for (const DecodingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_body(c.body, c.content_type), c.expected);
    }
}

TEST(TextDecodingTest, ChoosesTheEncodingInTheBrowsersOrder)
{
    // Many cases end in a byte whose result tells which encoding was chosen. C0 becomes D0 90
    // under windows-1251 but C3 80 under windows-1252, so a meta tag that must be ignored, as in a
    // comment, shows as C3 80.
    const DecodingCase cases[] = {
        {"UTF-8 mark, over the header", "\xEF\xBB\xBF\xC3\xA9", "text/html; charset=windows-1251", "\xC3\xA9"},
        {"UTF-16LE mark, over the header",
         "\xFF\xFE"s
         "A\0\xE9\0"s,
         "text/html; charset=utf-8", "A\xC3\xA9"},
        {"UTF-16BE mark", "\xFE\xFF\0A\0\xE9"s, "", "A\xC3\xA9"},
        {"latin1 means windows-1252", "\xE9\x80", "text/html; charset=ISO-8859-1", "\xC3\xA9\xE2\x82\xAC"},
        {"us-ascii means windows-1252", "\x80", "text/plain;charset=us-ascii", "\xE2\x82\xAC"},
        {"quoted label with spaces", "\xE9", "text/html; charset=\" LATIN1 \"", "\xC3\xA9"},
        {"Shift_JIS", "\x82\xA0", "text/html; charset=shift_jis", "\xE3\x81\x82"},
        {"EUC-KR", "\xB0\xA1", "text/html; charset=euc-kr", "\xEA\xB0\x80"},
        {"GB2312 means GBK", "\xC4\xE3", "text/html; charset=gb2312", "\xE4\xBD\xA0"},
        {"Big5", "\xA4\xA4", "text/html; charset=big5", "\xE4\xB8\xAD"},
        {"ISO-2022-JP", "\x1B$B$\"\x1B(B", "text/html; charset=iso-2022-jp", "\xE3\x81\x82"},
        {"header over meta", "<meta charset=utf-8>\xC0", "text/html; charset=windows-1251",
         "<meta charset=utf-8>\xD0\x90"},
        {"unknown header label falls to meta", "<meta charset=\"iso-8859-2\">\xB1", "text/html; charset=bogus",
         "<meta charset=\"iso-8859-2\">\xC4\x85"},
        {"meta http-equiv", "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">\xC0", "",
         "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1251\">\xD0\x90"},
        {"meta content without http-equiv", "<meta content='text/html; charset=windows-1251'>\xC0", "",
         "<meta content='text/html; charset=windows-1251'>\xC3\x80"},
        {"meta in a comment", "<!-- a > b <meta charset=windows-1251> -->\xC0", "",
         "<!-- a > b <meta charset=windows-1251> -->\xC3\x80"},
        {"meta in another tag's value", "<a title=\"<meta charset=windows-1251>\">\xC0", "",
         "<a title=\"<meta charset=windows-1251>\">\xC3\x80"},
        {"meta past the first 1024 bytes", past_prescan + "<meta charset=windows-1251>\xC0", "",
         past_prescan + "<meta charset=windows-1251>\xC3\x80"},
        {"meta naming UTF-16 means UTF-8", "<meta charset=utf-16>\xC3\xA9", "", "<meta charset=utf-16>\xC3\xA9"},
        {"unknown meta label falls to sniffing", "<meta charset=bogus>\xC3\xA9", "", "<meta charset=bogus>\xC3\xA9"},
        {"valid UTF-8 without a label", "\xE2\x82\xAC", "text/html", "\xE2\x82\xAC"},
        {"invalid UTF-8 without a label", "caf\xE9", "", "caf\xC3\xA9"},
        {"long valid UTF-8 without a label", run + "\xC3\xA9" + run + run, "", run + "\xC3\xA9" + run + run},
        {"long invalid UTF-8 without a label", run + run + "\xE9" + run, "", run + run + "\xC3\xA9" + run},
        {"empty body", "", "text/html; charset=utf-8", ""},
    };
    expect_decoded(cases);
}

TEST(TextDecodingTest, ReplacesWhatDoesNotDecodeAndNul)
{
    // A cut sequence gives one mark and the byte that cut it is kept: E2 82 followed by 'z'
    // becomes one mark and 'z'. In UTF-16 the unit is two bytes, so 00 00 is a single NUL and a
    // last odd byte gives one mark.
    const DecodingCase cases[] = {
        {"cut and stray UTF-8 bytes", "a\xE2\x82z\xFF", "text/html; charset=utf-8", "a" + fffd + "z" + fffd},
        {"UTF-8 surrogate", "\xED\xA0\x80", "text/html; charset=utf8", fffd + fffd + fffd},
        {"overlong UTF-8", "\xC0\xAF", "text/html; charset=utf-8", fffd + fffd},
        {"NUL in UTF-8", "a\0b"s, "", "a" + fffd + "b"},
        {"faults amid long plain runs", run + "\xFF" + run + "\0"s + run + "\xC3\xA9" + run + "\xE2\x82",
         "text/html; charset=utf-8", run + fffd + run + fffd + run + "\xC3\xA9" + run + fffd},
        {"NUL in windows-1252", "a\0\xE9"s, "text/html; charset=latin1", "a" + fffd + "\xC3\xA9"},
        {"NUL in UTF-16", "\xFF\xFE\0\0A\0"s, "", fffd + "A"},
        {"cut Shift_JIS pair", "a\x82", "text/html; charset=sjis", "a" + fffd},
        {"odd UTF-16 byte",
         "\xFF\xFE"s
         "A\0B"s,
         "", "A" + fffd},
        {"lone UTF-16 surrogate",
         "\xFF\xFE\x00\xD8"s
         "A\0"s,
         "", fffd + "A"},
    };
    expect_decoded(cases);
}

// What iconv alone makes of one windows-1252 byte, with the program's rule
// for what does not decode and for NUL.
std::string iconv_windows_1252(unsigned char byte)
{
    // iconv would convert NUL to NUL without an error, so the program's rule for it has to be
    // applied here.
    if (byte == 0) return fffd;
    const iconv_t descriptor = iconv_open("UTF-8", "WINDOWS-1252");
    char in[1] = {static_cast<char>(byte)};
    char out[8] = {};
    // iconv moves these pointers and lowers the counts as it goes, so it gets copies and the
    // arrays stay reachable by name.
    char* input = in;
    char* output = out;
    std::size_t left = 1;
    std::size_t room = sizeof out;
    const bool decoded = iconv(descriptor, &input, &left, &output, &room) != static_cast<std::size_t>(-1);
    iconv_close(descriptor);
    // The length comes from how far the output pointer moved, since iconv writes no terminator.
    return decoded ? std::string(out, static_cast<std::size_t>(output - out)) : fffd;
}

TEST(TextDecodingTest, DecodesEveryWindows1252ByteAsIconvDoes)
{
    std::string body;
    std::string expected;
    // An int, as an unsigned char would wrap from 255 to 0 and the loop would not end.
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const std::string alone = iconv_windows_1252(static_cast<unsigned char>(byte));
        EXPECT_EQ(decode_body(std::string(1, static_cast<char>(byte)), "text/html; charset=windows-1252"), alone);
        // Each byte also goes between runs of plain text, so that it is met in the middle of a
        // long body as well as alone.
        body += run + static_cast<char>(byte);
        expected += run + alone;
    }
    EXPECT_EQ(decode_body(body, "text/html; charset=windows-1252"), expected);
    EXPECT_EQ(decode_body(body, ""), expected) << "not UTF-8, so windows-1252";
}

// The output outgrows the input: 5000 bytes become 10,000. In the second case the last byte, 98,
// has no character in that encoding, so its three-byte mark must still be added after the growth.
TEST(TextDecodingTest, LongTextsGrowPastTheRoomFirstGiven)
{
    const DecodingCase cases[] = {
        {"KOI8-R doubles in UTF-8", std::string(5000, '\xC1'), "text/html; charset=koi8-r",
         testing::repeated("\xD0\xB0", 5000)},
        {"a bad byte at the end", std::string(5000, '\xC1') + "\x98", "text/html; charset=cp1251",
         testing::repeated("\xD0\x91", 5000) + fffd},
    };
    expect_decoded(cases);
}

} // namespace
} // namespace wendaro
