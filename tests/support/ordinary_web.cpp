/*
 * Builds a whole small web in memory, as a map from path to content. One random engine with a
 * fixed seed is handed through all the steps: first it draws the noise pictures, then, for each
 * page, the links, the pictures shown and the filler text. As every draw moves the engine on, the
 * order of the calls decides the content, and a change to an early step changes all that follows
 * it.
 */
#include "tests/support/ordinary_web.h"

#include <zlib.h>

#include <cstdint>
#include <string_view>

namespace wendaro::testing {
namespace {

void append_big_endian(std::string& bytes, std::uint32_t value)
{
    // The highest byte goes first: 258 becomes 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes += static_cast<char>((value >> shift) & 0xff);
}

void append_chunk(std::string& png, std::string_view type, const std::string& data)
{
    // The length counts the data alone, while the checksum below covers the type and the data
    // together, as PNG asks.
    append_big_endian(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type) + data;
    png += typed;
    append_big_endian(png, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                            static_cast<uInt>(typed.size()))));
}

// A picture of noise, which compresses hardly at all: its size on the wire
// is about its size in pixels.
std::string noise_png(std::uint32_t width, std::uint32_t height, std::mt19937& engine)
{
    std::string rows;
    for (std::uint32_t y = 0; y < height; ++y) {
        // PNG puts a filter byte before each row; zero leaves the row unfiltered. With three bytes
        // a pixel, a picture of 60 by 60 holds 60 * 181 = 10,860 bytes before it is packed.
        rows += '\0';
        for (std::uint32_t x = 0; x < width * 3; ++x)
            rows += static_cast<char>(engine() & 0xff);
    }
    // The bound is the most that compress can need, so the buffer cannot be too small. packed_size
    // goes in as the room there is and comes out as the bytes written, to which the string is then
    // cut.
    uLongf packed_size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(packed_size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packed_size, reinterpret_cast<const Bytef*>(rows.data()),
             static_cast<uLong>(rows.size()));
    packed.resize(packed_size);
    std::string header;
    append_big_endian(header, width);
    append_big_endian(header, height);
    // The length is given because the literal holds zero bytes, at the first of which the string
    // would otherwise end.
    header += std::string("\x08\x02\x00\x00\x00", 5);
    std::string png = "\x89PNG\r\n\x1a\n";
    append_chunk(png, "IHDR", header);
    append_chunk(png, "IDAT", packed);
    append_chunk(png, "IEND", "");
    return png;
}

// The note class is set by site_script, on its own box and on every seventh paragraph.
const char* const style_sheet = "body { font: 15px/1.5 serif; margin: 2em; color: #222; background: #fdfdf8; }\n"
                                "nav a { margin-right: 1em; } img { max-width: 40%; float: right; margin: 1em; }\n"
                                "p:nth-child(3n) { color: #444; } .note { border-left: 3px solid #aa8; }\n";

// A little script: it builds a box of the page's own and counts its links.
const char* const site_script =
    "addEventListener('DOMContentLoaded', () => {\n"
    "  const box = document.createElement('div'); box.className = 'note';\n"
    "  box.textContent = document.links.length + ' links, ' + document.images.length + ' pictures';\n"
    "  document.body.prepend(box);\n"
    "  document.querySelectorAll('p').forEach((p, i) => { if (i % 7 == 0) p.classList.add('note'); });\n"
    "});\n";

std::string random_picture(std::mt19937& engine)
{
    std::uniform_int_distribution<std::uint32_t> side(60, 140);
    return noise_png(side(engine), side(engine), engine);
}

std::string filler_text(std::size_t size, std::mt19937& engine)
{
    static const char* const words[] = {"walk", "random", "web",  "page", "link",  "step",
                                        "path", "window", "away", "back", "along", "through"};
    std::uniform_int_distribution<std::size_t> word(0, std::size(words) - 1);
    std::string text = "<p>";
    // The size is a lower bound: the last word may pass it, and with the closing tag the text is
    // at most 18 bytes longer. About one word in twelve ends a paragraph. A size of zero gives one
    // empty paragraph.
    while (text.size() < size)
        text += std::string(words[word(engine)]) + (engine() % 12 == 0 ? ".</p><p>" : " ");
    return text + "</p>";
}

} // namespace

std::string ordinary_page(std::string_view title, std::string_view head, std::string_view body,
                          const std::function<std::string(int page)>& page_address, std::mt19937& engine)
{
    std::string html = "<!DOCTYPE html><html><head><title>" + std::string(title) +
                       "</title><link rel=\"stylesheet\" href=\"/style.css\"><script src=\"/site.js\"></script>" +
                       std::string(head) + "</head><body><nav>";
    // Both ends of the range can be drawn, so the last page is 299. Links may repeat, and a page
    // may link to itself.
    std::uniform_int_distribution<int> other(0, OrdinaryWeb::pages - 1);
    // The count is drawn once, when the loop starts, and then runs down to zero.
    for (int link = std::uniform_int_distribution<int>(5, 10)(engine); link > 0; --link)
        html += "<a href=\"" + page_address(other(engine)) + "\">page</a>";
    html += "</nav>";
    std::uniform_int_distribution<int> picture(0, OrdinaryWeb::pictures - 1);
    for (int shown = std::uniform_int_distribution<int>(1, 3)(engine); shown > 0; --shown)
        html += "<img src=\"/img/" + std::to_string(picture(engine)) + ".png\" alt=\"\">";
    html +=
        std::string(body) + filler_text(std::uniform_int_distribution<std::size_t>(30'000, 150'000)(engine), engine);
    // The script stands at the end of the body, so all the links before it are parsed when it
    // counts them: "Page 3" with 7 links becomes "Page 3 (7)".
    return html + "<script>document.title += ' (' + document.links.length + ')';</script></body></html>";
}

OrdinaryWeb ordinary_web(const std::function<std::string(int page)>& page_address)
{
    // The fixed seed makes each run with the same standard library build the same web.
    std::mt19937 engine(20261218);
    OrdinaryWeb web;
    web.files["/style.css"] = style_sheet;
    web.files["/site.js"] = site_script;
    // The pictures take their draws before the pages do, so another number of pictures would also
    // change every page's text and links.
    for (int picture = 0; picture < OrdinaryWeb::pictures; ++picture)
        web.files["/img/" + std::to_string(picture) + ".png"] = random_picture(engine);
    for (int page = 0; page < OrdinaryWeb::pages; ++page)
        web.files[OrdinaryWeb::page_path(page)] =
            ordinary_page("Page " + std::to_string(page), "", "", page_address, engine);
    return web;
}

} // namespace wendaro::testing
