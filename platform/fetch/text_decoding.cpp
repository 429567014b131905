/*
 * Turns a fetched body of unknown encoding into UTF-8 text. decode_body asks for the encoding in a
 * fixed order: a byte order mark, the charset of the Content-Type value, a meta element near the
 * start of the page, and last the bytes themselves. Labels from the header and from the page go
 * through one table that yields an iconv name. decode_as then picks the way: UTF-8 is kept or
 * repaired, windows-1252 goes through a table built at compile time, and the rest goes through
 * iconv. Both converters put U+FFFD for what they cannot decode instead of failing.
 */
#include "platform/fetch/text_decoding.h"

#include "walk/utf8.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <utility>

namespace wendaro {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";
constexpr std::string_view utf8 = "UTF-8";
constexpr std::string_view windows_1252 = "WINDOWS-1252";
constexpr std::size_t prescan_length = 1024;

// The labels that browsers accept, by the iconv name of their encoding.
struct LabelRow {
    std::string_view encoding;
    std::string_view labels; // separated by single spaces
};

// Labels stand here in lower case because encoding_for_label lowercases what it looks up and then
// compares exactly. A label can lead to another encoding than it names: iso-8859-1 and ascii give
// WINDOWS-1252, and gb2312 gives GBK.
constexpr std::array<LabelRow, 36> label_rows{{
    {utf8, "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {"IBM866", "866 cp866 csibm866 ibm866"},
    {"ISO-8859-2", "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {"ISO-8859-3", "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {"ISO-8859-4", "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {"ISO-8859-5", "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {"ISO-8859-6", "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
                   "iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {"ISO-8859-7", "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 "
                   "iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {"ISO-8859-8", "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
                   "iso_8859-8 iso_8859-8:1988 visual csiso88598i iso-8859-8-i logical"},
    {"ISO-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"ISO-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {"ISO-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {"ISO-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {"ISO-8859-16", "iso-8859-16"},
    {"KOI8-R", "cskoi8r koi koi8 koi8-r koi8_r"},
    {"KOI8-U", "koi8-ru koi8-u"},
    {"MACINTOSH", "csmacintosh mac macintosh x-mac-roman"},
    {"WINDOWS-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {"WINDOWS-1250", "cp1250 windows-1250 x-cp1250"},
    {"WINDOWS-1251", "cp1251 windows-1251 x-cp1251"},
    {windows_1252, "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 "
                   "iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {"WINDOWS-1253", "cp1253 windows-1253 x-cp1253"},
    {"WINDOWS-1254", "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 "
                     "latin5 windows-1254 x-cp1254"},
    {"WINDOWS-1255", "cp1255 windows-1255 x-cp1255"},
    {"WINDOWS-1256", "cp1256 windows-1256 x-cp1256"},
    {"WINDOWS-1257", "cp1257 windows-1257 x-cp1257"},
    {"WINDOWS-1258", "cp1258 windows-1258 x-cp1258"},
    {"GBK", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {"GB18030", "gb18030"},
    {"BIG5-HKSCS", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"EUC-JP", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {"ISO-2022-JP", "csiso2022jp iso-2022-jp"},
    {"WINDOWS-31J", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {"CP949", "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 "
              "windows-949"},
    {"UTF-16BE", "unicodefffe utf-16be"},
    {"UTF-16LE", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
}};

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

char to_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowercase(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(), to_lower);
    return result;
}

// Takes one label at a time off the front and compares it whole, so koi8 is not found inside
// koi8-r. At the last label find gives npos, which the first min turns into the remaining length;
// the second min keeps remove_prefix from running past the end.
bool has_label(std::string_view labels, std::string_view label)
{
    while (!labels.empty()) {
        const std::size_t end = std::min(labels.find(' '), labels.size());
        if (labels.substr(0, end) == label) return true;
        labels.remove_prefix(std::min(end + 1, labels.size()));
    }
    return false;
}

std::optional<std::string_view> encoding_for_label(std::string_view label)
{
    const auto first = std::find_if_not(label.begin(), label.end(), is_space);
    const auto last = std::find_if_not(label.rbegin(), label.rend(), is_space).base();
    // For a label of nothing but spaces, first ends up at the end and last at the beginning, so
    // the test has to be "not before" rather than "equal".
    if (first >= last) return std::nullopt;
    const std::string wanted = lowercase(std::string_view(first, last));
    for (const LabelRow& row : label_rows)
        if (has_label(row.labels, wanted)) return row.encoding;
    return std::nullopt;
}

std::size_t find_ignoring_case(std::string_view text, std::string_view word, std::size_t from)
{
    // A start past the end is clamped, so the search then covers nothing and gives npos.
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(std::min(from, text.size())), text.end(),
                                   word.begin(), word.end(), [](char a, char b) { return to_lower(a) == to_lower(b); });
    return found == text.end() ? std::string_view::npos : static_cast<std::size_t>(found - text.begin());
}

std::size_t skip_spaces(std::string_view text, std::size_t position)
{
    while (position < text.size() && is_space(text[position]))
        ++position;
    return position;
}

// The charset named in a Content-Type value, the way browsers read it from
// a header or from a <meta> element's content.
std::optional<std::string> charset_parameter(std::string_view value)
{
    std::size_t position = 0;
    while (true) {
        // A "charset" without an equals sign after it is passed over and the search goes on behind
        // it: "charset; charset=koi8-r" fails at the semicolon, finds the second word and gives
        // koi8-r.
        position = find_ignoring_case(value, "charset", position);
        if (position == std::string_view::npos) return std::nullopt;
        position = skip_spaces(value, position + 7);
        if (position < value.size() && value[position] == '=') break;
    }
    position = skip_spaces(value, position + 1);
    if (position >= value.size()) return std::nullopt;
    const char quote = value[position];
    if (quote == '"' || quote == '\'') {
        // A quote that is opened but not closed gives no charset at all, rather than the rest of
        // the value.
        const std::size_t end = value.find(quote, position + 1);
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(value.substr(position + 1, end - position - 1));
    }
    // Without quotes the name runs to a space, a semicolon or the end: "text/html; charset=utf-8;
    // x=1" gives utf-8.
    std::size_t end = position;
    while (end < value.size() && !is_space(value[end]) && value[end] != ';')
        ++end;
    return std::string(value.substr(position, end - position));
}

std::optional<std::string_view> encoding_for_charset(std::optional<std::string> charset)
{
    return charset ? encoding_for_label(*charset) : std::nullopt;
}

// next_attribute hands out both parts in lower case, so meta_encoding can compare them directly.
struct Attribute {
    std::string name;
    std::string value;
};

// The browsers' prescan for a <meta> charset: it skips comments and reads the
// attributes of every tag, so a "<meta" inside a quoted value does not count.
class Prescan {
public:
    explicit Prescan(std::string_view head) : m_text(head) {}

    // Every step moves m_position forward, so the loop ends. A meta element that names no known
    // encoding does not stop the scan; the first one that does decides.
    std::optional<std::string_view> encoding()
    {
        while (m_position < m_text.size()) {
            if (const auto found = step()) return found;
        }
        return std::nullopt;
    }

private:
    std::optional<std::string_view> step()
    {
        if (at("<!--")) {
            // The search starts two bytes in, so the opening dashes can also be the closing ones:
            // "<!-->" is a whole comment. The position is left on the final '>' for the increment
            // below to pass.
            const std::size_t end = m_text.find("-->", m_position + 2);
            m_position = end == std::string_view::npos ? m_text.size() : end + 2;
        } else if (at("<meta") && m_position + 5 < m_text.size() &&
                   (is_space(m_text[m_position + 5]) || m_text[m_position + 5] == '/')) {
            // Passes "<meta" and the space or slash after it. That separator is required, so a
            // longer name such as "<metadata" is handled as an ordinary tag below.
            m_position += 6;
            return meta_encoding();
        } else if (at("<") && starts_tag(m_position + (at("</") ? 2 : 1))) {
            // Passes the tag's name, then reads its attributes only to throw them away. A '>'
            // inside a quoted value is taken along with the value and does not end the tag.
            while (m_position < m_text.size() && !is_space(m_text[m_position]) && m_text[m_position] != '>')
                ++m_position;
            while (next_attribute()) {
            }
        } else if (at("<!") || at("</") || at("<?")) {
            // Declarations such as a doctype, and closing or processing marks without a tag name,
            // are skipped to the next '>', or to the end if there is none.
            m_position = std::min(m_text.find('>', m_position), m_text.size());
        }
        // The branches above stop on the last byte they used up, not behind it. After one that ran
        // to the end, this puts m_position one past the size, so encoding has to compare with
        // "less than" before anything takes a substring.
        ++m_position;
        return std::nullopt;
    }

    std::optional<std::string_view> meta_encoding()
    {
        std::set<std::string> seen;
        bool got_pragma = false;
        // Empty while no charset has been seen, false when it came from a charset attribute, true
        // when it came from content. In the last case it counts only beside an http-equiv of
        // content-type, and since that may come later in the element, the decision waits until all
        // attributes are read.
        std::optional<bool> need_pragma;
        std::optional<std::string> charset;
        while (const auto attribute = next_attribute()) {
            // When an attribute is repeated, the first one counts.
            if (!seen.insert(attribute->name).second) continue;
            if (attribute->name == "http-equiv") {
                got_pragma = got_pragma || attribute->value == "content-type";
            } else if (attribute->name == "content" && !charset) {
                // content only fills a charset that is still missing, while a charset attribute
                // overwrites what is there, so the charset attribute wins in either order.
                charset = charset_parameter(attribute->value);
                if (charset) need_pragma = true;
            } else if (attribute->name == "charset") {
                charset = attribute->value;
                need_pragma = false;
            }
        }
        if (!need_pragma || (*need_pragma && !got_pragma)) return std::nullopt;
        const auto found = encoding_for_charset(charset);
        // A page that could name itself UTF-16 in ASCII is not UTF-16.
        if (found && found->starts_with("UTF-16")) return utf8;
        return found;
    }

    std::optional<Attribute> next_attribute()
    {
        while (m_position < m_text.size() && (is_space(m_text[m_position]) || m_text[m_position] == '/'))
            ++m_position;
        // The '>' is left in place, so calling again at the end of a tag gives nothing again.
        if (m_position >= m_text.size() || m_text[m_position] == '>') return std::nullopt;
        Attribute attribute;
        while (m_position < m_text.size()) {
            const char c = m_text[m_position];
            // An equals sign in first place belongs to the name: "=a=b" reads as the name "=a"
            // with the value "b".
            if (c == '=' && !attribute.name.empty()) break;
            if (is_space(c)) {
                m_position = skip_spaces(m_text, m_position);
                // Spaces may stand between a name and its equals sign, as in "charset = koi8-r".
                // If something else follows them, the attribute has no value and the position is
                // already on the next one.
                if (m_position >= m_text.size() || m_text[m_position] != '=') return attribute;
                break;
            }
            if (c == '/' || c == '>') return attribute;
            attribute.name += to_lower(c);
            ++m_position;
        }
        // A text cut off within a name or right before a value's equals sign yields no attribute.
        if (m_position >= m_text.size()) return std::nullopt;
        m_position = skip_spaces(m_text, m_position + 1);
        attribute.value = lowercase(value());
        return attribute;
    }

    std::string_view value()
    {
        if (m_position >= m_text.size()) return {};
        const char quote = m_text[m_position];
        if (quote == '"' || quote == '\'') {
            // Without a closing quote the value takes the rest of the text, unlike in
            // charset_parameter. The min calls keep the position within the text in that case.
            const std::size_t end = std::min(m_text.find(quote, m_position + 1), m_text.size());
            const std::string_view quoted = m_text.substr(m_position + 1, end - m_position - 1);
            m_position = std::min(end + 1, m_text.size());
            return quoted;
        }
        const std::size_t start = m_position;
        // A slash does not end an unquoted value, so content=text/html is read whole.
        while (m_position < m_text.size() && !is_space(m_text[m_position]) && m_text[m_position] != '>')
            ++m_position;
        return m_text.substr(start, m_position - start);
    }

    bool at(std::string_view word) const
    {
        // The piece searched is no longer than the word, so it can match only at its start. Near
        // the end of the text the piece is shorter and does not match.
        return find_ignoring_case(m_text.substr(m_position, word.size()), word, 0) == 0;
    }

    bool starts_tag(std::size_t position) const
    {
        // A tag name begins with an ASCII letter, so the '<' in "a < b" opens no tag.
        if (position >= m_text.size()) return false;
        const char c = to_lower(m_text[position]);
        return c >= 'a' && c <= 'z';
    }

    std::string_view m_text;
    std::size_t m_position = 0;
};

// Lets a unique_ptr own the descriptor. iconv_open reports failure as -1, which is not null and
// would be closed too, so convert tests for it before it makes the owner.
struct IconvCloser {
    void operator()(void* descriptor) const { iconv_close(static_cast<iconv_t>(descriptor)); }
};

using Converter = std::unique_ptr<void, IconvCloser>;

// iconv converts straight into the text, which grows by half whenever it is
// full; a unit that does not decode, or a sequence cut off at the end,
// becomes U+FFFD.
std::string converted(iconv_t descriptor, std::string_view bytes, std::size_t unit)
{
    // Half as much again as the input, plus one replacement: 1000 bytes start with room for 1503.
    // The added three bytes make room even for a one-byte input, where the half is zero.
    std::string text(bytes.size() + bytes.size() / 2 + replacement.size(), '\0');
    std::size_t written = 0;
    char* input = const_cast<char*>(bytes.data());
    std::size_t left = bytes.size();
    while (left > 0) {
        char* output = text.data() + written;
        std::size_t room = text.size() - written;
        const bool stopped = iconv(descriptor, &input, &left, &output, &room) == static_cast<std::size_t>(-1);
        // errno means something only after a failed call, and is read before any other call could
        // change it.
        const int error = stopped ? errno : 0;
        written = static_cast<std::size_t>(output - text.data());
        if (!stopped) continue;
        // Growing comes before replacing. iconv leaves input and left at the unit it stopped on,
        // so when a bad unit is met with fewer than three bytes free, the next round stops on it
        // again, then with room for U+FFFD.
        if (error == E2BIG || text.size() - written < replacement.size()) {
            text.resize(text.size() + text.size() / 2 + replacement.size());
            continue;
        }
        // This overwrites three bytes of the spare room and leaves the text's length as it is.
        text.replace(written, replacement.size(), replacement);
        written += replacement.size();
        // After an invalid sequence one unit is skipped, a byte or the two bytes of UTF-16, and
        // decoding resumes behind it. Other errors, such as a sequence cut off at the end, drop
        // all that is left: a lone last byte of UTF-16 becomes one U+FFFD and the loop ends.
        const std::size_t skipped = error == EILSEQ ? std::min(unit, left) : left;
        input += skipped;
        left -= skipped;
    }
    text.resize(written);
    return text;
}

std::string convert(std::string_view bytes, std::string_view encoding)
{
    const iconv_t descriptor = iconv_open("UTF-8", std::string(encoding).c_str());
    // A C library without this converter still yields text, if not the right one.
    if (descriptor == reinterpret_cast<iconv_t>(std::intptr_t{-1})) return make_valid_utf8(bytes);
    const Converter converter(descriptor);
    std::string text = converted(descriptor, bytes, encoding.starts_with("UTF-16") ? 2 : 1);
    // iconv writes valid UTF-8: only a NUL that came in is left to replace.
    if (text.find('\0') == std::string::npos) return text;
    return make_valid_utf8(text);
}

// The web's most common single-byte encoding, by table. The five bytes that
// it leaves undefined decode as nothing decodable, as iconv has it.
constexpr std::array<char16_t, 32> windows_1252_high_controls{
    u'\x20AC', 0,         u'\x201A', u'\x0192', u'\x201E', u'\x2026', u'\x2020', u'\x2021',
    u'\x02C6', u'\x2030', u'\x0160', u'\x2039', u'\x0152', 0,         u'\x017D', 0,
    0,         u'\x2018', u'\x2019', u'\x201C', u'\x201D', u'\x2022', u'\x2013', u'\x2014',
    u'\x02DC', u'\x2122', u'\x0161', u'\x203A', u'\x0153', 0,         u'\x017E', u'\x0178',
};

// The UTF-8 of a byte in four bytes, the first `length` of which count: each
// byte is stored whole and the text goes on by its length, without a branch.
struct Slot {
    std::array<char, 4> bytes;
    std::size_t length;
};

// A char16_t of the table needs at most three bytes, so the fourth is filler that length leaves
// out.
constexpr Slot utf8_slot(char16_t code)
{
    if (code < 0x80) return {{static_cast<char>(code), 0, 0, 0}, 1};
    if (code < 0x800)
        return {{static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F)), 0, 0}, 2};
    return {{static_cast<char>(0xE0 | (code >> 12)), static_cast<char>(0x80 | ((code >> 6) & 0x3F)),
             static_cast<char>(0x80 | (code & 0x3F)), 0},
            3};
}

constexpr std::array<Slot, 256> windows_1252_slots = [] {
    std::array<Slot, 256> slots{};
    for (std::size_t byte = 0; byte <= 0xFF; ++byte) {
        char16_t code = static_cast<char16_t>(byte);
        // Only 0x80 to 0x9F need the table; other bytes are their own code point. So 0x80 becomes
        // U+20AC, stored as E2 82 AC with length 3, and 0xE9 stays U+00E9, stored as C3 A9 with
        // length 2.
        if (byte >= 0x80 && byte < 0xA0) code = windows_1252_high_controls[byte - 0x80];
        // Zero marks the undefined bytes, and it is also the code of byte 0, so a NUL in the page
        // becomes U+FFFD as well.
        slots[byte] = utf8_slot(code == 0 ? u'\xFFFD' : code);
    }
    return slots;
}();

// Room for the text, made once: no byte takes more than three in UTF-8, and
// only NUL and those from 0x80 up take more than one.
std::size_t windows_1252_room(std::string_view bytes)
{
    std::size_t wide = 0;
    for (const char c : bytes)
        wide += static_cast<unsigned char>(c) >= 0x80 || c == '\0' ? 1U : 0U;
    // Each wide byte is counted as three. The four bytes on top let the last slot be stored whole:
    // ten bytes, two of them 0xE9, get 10 + 4 + 4 = 18, of which 12 are used.
    return bytes.size() + 2 * wide + sizeof(Slot::bytes);
}

// Sixteen bytes of plain ASCII are copied whole; other stretches go one slot
// at a time, whatever they hold.
std::string decode_windows_1252(std::string_view bytes)
{
    constexpr std::size_t stretch = 16;
    std::string text(windows_1252_room(bytes), '\0');
    char* out = text.data();
    for (std::size_t at = 0; at < bytes.size();) {
        // The length test comes first, so a last piece of fewer than sixteen bytes goes through
        // the slots.
        if (at + stretch <= bytes.size() && plain_ascii_length(bytes.substr(at, stretch)) == stretch) {
            std::memcpy(out, bytes.data() + at, stretch);
            out += stretch;
            at += stretch;
            continue;
        }
        // This loop advances the outer loop's own position, and a mixed stretch is finished before
        // the next one is tested for ASCII.
        for (const std::size_t stop = std::min(bytes.size(), at + stretch); at < stop; ++at) {
            const Slot& slot = windows_1252_slots[static_cast<unsigned char>(bytes[at])];
            // The copy has a fixed size, and the next one overwrites what this slot did not need:
            // after 0xE9 two of the four bytes are written over.
            std::memcpy(out, slot.bytes.data(), slot.bytes.size());
            out += slot.length;
        }
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

std::string decode_as(std::string bytes, std::string_view encoding)
{
    // The label table uses these same constants for its encoding names, so comparing the names is
    // enough to choose the way.
    if (encoding == windows_1252) return decode_windows_1252(bytes);
    if (encoding != utf8) return convert(bytes, encoding);
    // Most pages are clean UTF-8 already: they are kept as they came, which
    // saves a copy of the page into fresh memory.
    if (is_clean_utf8(bytes)) return bytes;
    return make_valid_utf8(bytes);
}

// Without a label the body is UTF-8 when it is valid UTF-8, else
// windows-1252; one pass tells a clean body, which goes on as it is.
std::string sniff(std::string body)
{
    const std::size_t clean = clean_utf8_length(body);
    if (clean == body.size()) return body;
    // What comes before clean has been checked already, so only the rest is tested. A body of
    // "caf" and the byte 0xE9 fails here, because 0xE9 would have to open a longer sequence, and
    // is read as windows-1252 with an accented e.
    if (is_valid_utf8(std::string_view(body).substr(clean))) return make_valid_utf8(body);
    return decode_windows_1252(body);
}

struct ByteOrderMark {
    std::string_view bytes;
    std::string_view encoding;
};

// None of the marks is the beginning of another, so their order does not matter.
constexpr std::array<ByteOrderMark, 3> byte_order_marks{{
    {"\xEF\xBB\xBF", utf8},
    {"\xFF\xFE", "UTF-16LE"},
    {"\xFE\xFF", "UTF-16BE"},
}};

} // namespace

std::string decode_body(std::string body, std::string_view content_type)
{
    for (const ByteOrderMark& mark : byte_order_marks) {
        if (!body.starts_with(mark.bytes)) continue;
        // The mark is taken off before decoding, or it would show up in the text as U+FEFF.
        body.erase(0, mark.bytes.size());
        return decode_as(std::move(body), mark.encoding);
    }
    // A label that the table does not know counts as no label, so the search goes on with the
    // page's own declaration.
    if (const auto declared = encoding_for_charset(charset_parameter(content_type)))
        return decode_as(std::move(body), *declared);
    // The encoding found is a view into static data, not into the body, so it stays good when the
    // body is moved away.
    if (const auto declared = Prescan(std::string_view(body).substr(0, prescan_length)).encoding())
        return decode_as(std::move(body), *declared);
    return sniff(std::move(body));
}

} // namespace wendaro
