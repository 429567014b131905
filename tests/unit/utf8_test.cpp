#include "walk/utf8.h"

#include <gtest/gtest.h>

#include <string>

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

} // namespace
} // namespace wendaro
