// The decoding of a fetched body under any Content-Type and any bytes: the
// text must be valid UTF-8 without NUL, as the text box takes it, and a body
// that already is such UTF-8, with nothing that names another encoding, must
// come out unchanged.
#include "platform/fetch/text_decoding.h"
#include "tests/doubles/utf8_check.h"
#include "tests/fuzz/oracle.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool names_no_encoding(const std::string& content_type, const std::string& body)
{
    const bool opens_with_mark =
        body.rfind("\xef\xbb\xbf", 0) == 0 || body.rfind("\xfe\xff", 0) == 0 || body.rfind("\xff\xfe", 0) == 0;
    return content_type.empty() && !opens_with_mark && body.find('<') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using wendaro::fuzzing::check;
    FuzzedDataProvider bytes(data, size);
    const std::string content_type = bytes.ConsumeRandomLengthString(64);
    const std::string body = bytes.ConsumeRemainingBytesAsString();
    const std::string text = wendaro::decode_body(body, content_type);
    check(wendaro::testing::is_valid_utf8(text), "the decoded text is not valid UTF-8");
    check(text.find('\0') == std::string::npos, "the decoded text holds NUL");
    if (names_no_encoding(content_type, body) && wendaro::testing::is_valid_utf8(body) &&
        body.find('\0') == std::string::npos)
        check(text == body, "valid UTF-8 that names no other encoding changes");
    return 0;
}
