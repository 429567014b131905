/*
 * Builds page bodies as strings: lists of links, repeated text, and the gzip and UTF-16 forms of a
 * text. The gzip stream is fed piece by piece, so only its packed form grows in memory.
 */
#include "tests/support/pages.h"

#include <glib.h>
#include <zlib.h>

#include <array>
#include <stdexcept>

namespace wendaro::testing {
namespace {

// Deflates what the stream holds into packed, all of it.
void deflate_into(z_stream& stream, int flush, std::string& packed)
{
    std::array<unsigned char, 1 << 16> out{};
    // A full buffer may mean that more output waits, so deflate is called again until it leaves
    // room. An output of 150,000 bytes takes three calls: 65,536 twice, then 18,928.
    do {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, flush);
        packed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
    } while (stream.avail_out == 0);
}

} // namespace

std::string anchors(const Entries& addresses)
{
    std::string page = "<html><body>\n";
    for (const std::string& address : addresses)
        page += "<a href=\"" + address + "\">link</a>\n";
    return page + "</body></html>\n";
}

Entries numbered(std::string_view prefix, int count)
{
    Entries entries;
    // The count must not be negative: the cast would turn it into a huge size, and reserve would
    // throw.
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        entries.push_back(std::string(prefix) + std::to_string(i));
    return entries;
}

std::string repeated(std::string_view unit, std::size_t count)
{
    std::string text;
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

std::string gzip(std::string_view text, std::size_t times)
{
    // 15 is zlib's largest window; the 16 added asks for a gzip header and trailer instead of
    // zlib's own.
    constexpr int gzip_window_bits = 15 + 16;
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, gzip_window_bits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("test: deflateInit2 fails");
    std::string packed;
    for (std::size_t round = 0; round < times; ++round) {
        // deflate moves next_in and uses up avail_in, so both are set anew for each round. It only
        // reads the text, so the cast is harmless.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(text.size());
        deflate_into(stream, Z_NO_FLUSH, packed);
    }
    // Writes what zlib still holds back and the trailer. With times at zero this alone gives a
    // valid stream of no bytes.
    deflate_into(stream, Z_FINISH, packed);
    deflateEnd(&stream);
    return packed;
}

std::string utf16le_with_bom(std::string_view utf8)
{
    glong units = 0;
    // units counts 16-bit units, so a character outside the basic plane counts as two.
    gunichar2* const utf16 = g_utf8_to_utf16(utf8.data(), static_cast<glong>(utf8.size()), nullptr, &units, nullptr);
    if (!utf16) throw std::runtime_error("test: the text is not UTF-8");
    std::string bytes = "\xFF\xFE";
    for (glong i = 0; i < units; ++i) {
        // The low byte goes first: U+20AC becomes AC 20.
        bytes += static_cast<char>(utf16[i] & 0xFF);
        bytes += static_cast<char>(utf16[i] >> 8);
    }
    g_free(utf16);
    return bytes;
}

} // namespace wendaro::testing
