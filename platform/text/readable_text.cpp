/*
 * Cuts a text to a bounded prefix, walking it one code point at a time.
 */
#include "platform/text/readable_text.h"

#include "walk/utf8.h"

#include <glib.h>

namespace wendaro {

std::string_view readable_part(std::string_view text)
{
    if (text.size() <= readable_characters && plain_ascii_length(text) == text.size()) return text;
    const char* const end = text.data() + text.size();
    const char* at = text.data();
    std::size_t marks = 0;
    for (std::size_t characters = 0; at < end && characters < readable_characters; ++characters) {
        const gunichar character = g_utf8_get_char_validated(at, end - at);
        // GLib answers (gunichar)-1 or -2 for a malformed or cut-off sequence, both above the last
        // code point, 0x10FFFF.
        const bool valid = character < 0x110000;
        marks = valid && g_unichar_ismark(character) ? marks + 1 : 0;
        // Leaves before at moves on, so the mark past the bound stays out.
        if (marks > readable_marks) break;
        at = valid ? g_utf8_next_char(at) : at + 1;
    }
    return text.substr(0, static_cast<std::size_t>(at - text.data()));
}

} // namespace wendaro
