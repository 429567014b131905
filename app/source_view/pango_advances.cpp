#include "app/source_view/pango_advances.h"

#include <hb.h>

#include <algorithm>
#include <string>

namespace wendaro {
namespace {

// Positions come from the sum of single characters' advances; kerning and
// ligatures would move the drawn glyphs away from them.
constexpr const char* plain_features = "kern 0, liga 0, clig 0";

// A layout ends a line after it with a hyphen, which shaping alone does not
// add: it is the one character laid out alone.
constexpr char32_t hyphenation_point = 0x2027;

// The code points that Pango hides, whatever the font holds.
bool is_default_ignorable(char32_t c)
{
    struct Range {
        char32_t first;
        char32_t last;
    };
    constexpr Range ranges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C}, {0x115F, 0x1160}, {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E}, {0x2060, 0x206F}, {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8}, {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    const auto range = std::lower_bound(std::begin(ranges), std::end(ranges), c,
                                        [](const Range& r, char32_t code) { return r.last < code; });
    return range != std::end(ranges) && c >= range->first;
}

// Letters, digits, punctuation and symbols, and what no font holds: Pango
// draws each alone as the font's glyph, or as a box of its hex digits. The
// others it treats apart: marks, controls, format characters, spaces and
// separators, and the general punctuation block, where joiners and the
// spaces of set widths lie.
bool is_plain(char32_t c)
{
    if ((c >= 0x2000 && c <= 0x206F) || is_default_ignorable(c)) return false;
    switch (g_unichar_type(c)) {
    case G_UNICODE_CONTROL:
    case G_UNICODE_FORMAT:
    case G_UNICODE_SURROGATE:
    case G_UNICODE_SPACING_MARK:
    case G_UNICODE_ENCLOSING_MARK:
    case G_UNICODE_NON_SPACING_MARK:
    case G_UNICODE_LINE_SEPARATOR:
    case G_UNICODE_PARAGRAPH_SEPARATOR:
    case G_UNICODE_SPACE_SEPARATOR:
        return false;
    default:
        return true;
    }
}

bool decomposes(char32_t c)
{
    gunichar first = 0;
    gunichar second = 0;
    return g_unichar_decompose(c, &first, &second) != FALSE;
}

bool is_unassigned_or_private(char32_t c)
{
    const GUnicodeType type = g_unichar_type(c);
    return type == G_UNICODE_UNASSIGNED || type == G_UNICODE_PRIVATE_USE;
}

gboolean collect_coverage(PangoFontset*, PangoFont* font, gpointer coverage)
{
    if (hb_font_t* const hb_font = pango_font_get_hb_font(font))
        hb_face_collect_unicodes(hb_font_get_face(hb_font), static_cast<hb_set_t*>(coverage));
    return FALSE;
}

std::string encode_utf8(char32_t character)
{
    return Glib::ustring(1, static_cast<gunichar>(character)).raw();
}

} // namespace

Glib::RefPtr<Pango::Layout> plain_layout(const Glib::RefPtr<Pango::Context>& context,
                                         const Pango::FontDescription& font)
{
    auto layout = Pango::Layout::create(context);
    layout->set_font_description(font);
    Pango::AttrList attributes;
    auto features = Pango::Attribute::create_attr_font_features(plain_features);
    attributes.insert(features);
    layout->set_attributes(attributes);
    // A line separator in the text is drawn, not broken at.
    layout->set_single_paragraph_mode(true);
    return layout;
}

// The fonts that Pango picks from for the box's font, and every code point
// that one of them holds.
struct PangoAdvances::Fonts {
    Glib::RefPtr<Pango::Context> context;
    Pango::FontDescription font;
    PangoFontset* fontset = nullptr;
    hb_set_t* coverage = hb_set_create();
    bool rounded = false;
    // What a plain layout gives its text: the font, without kerning or
    // ligatures.
    PangoAttrList* attributes = pango_attr_list_new();

    Fonts(const Glib::RefPtr<Pango::Context>& the_context, const Pango::FontDescription& the_font)
        : context(the_context), font(the_font),
          fontset(
              pango_context_load_fontset(context->gobj(), font.gobj(), pango_context_get_language(context->gobj()))),
          rounded(pango_context_get_round_glyph_positions(context->gobj()) != FALSE)
    {
        if (fontset) pango_fontset_foreach(fontset, &collect_coverage, coverage);
        pango_attr_list_insert(attributes, pango_attr_font_desc_new(font.gobj()));
        pango_attr_list_insert(attributes, pango_attr_font_features_new(plain_features));
    }
    ~Fonts()
    {
        if (fontset) g_object_unref(fontset);
        hb_set_destroy(coverage);
        pango_attr_list_unref(attributes);
    }
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    std::int32_t in_units(std::int32_t width) const { return rounded ? PANGO_UNITS_ROUND(width) : width; }
};

std::int32_t PangoAdvances::Table::at(char32_t character) const
{
    const auto& page = m_pages[character >> 8];
    return page ? (*page)[character & 0xFF] : unmeasured;
}

void PangoAdvances::Table::set(char32_t character, std::int32_t advance)
{
    auto& page = m_pages[character >> 8];
    if (!page) {
        page = std::make_unique<Page>();
        page->fill(unmeasured);
    }
    (*page)[character & 0xFF] = advance;
}

void PangoAdvances::Table::clear()
{
    for (std::unique_ptr<Page>& page : m_pages)
        page.reset();
}

PangoAdvances::PangoAdvances() = default;
PangoAdvances::~PangoAdvances() = default;

void PangoAdvances::set_font(const Glib::RefPtr<Pango::Context>& context, const Pango::FontDescription& font)
{
    m_fonts = std::make_unique<Fonts>(context, font);
    m_alone = plain_layout(context, font);
    m_table.clear();
    m_boxes = {};
    // Pango's default tab stops: every eight spaces.
    m_tab_width = std::max(8 * advance(' '), 1);
    m_alone->set_text("Xg");
    int width = 0;
    m_alone->get_pixel_size(width, m_row_height);
    m_row_height = std::max(m_row_height, 1);
}

std::int32_t PangoAdvances::advance(char32_t character) const
{
    const std::int32_t known = m_table.at(character);
    if (known != Table::unmeasured) return known;
    const std::int32_t width = measure(character);
    m_table.set(character, width);
    return width;
}

std::int32_t PangoAdvances::measure(char32_t character) const
{
    if (const std::optional<std::int32_t> width = from_font(character)) return *width;
    if (character == hyphenation_point) return lay_out_alone(character);
    return shaped_alone(character);
}

std::int32_t PangoAdvances::tab_width() const
{
    return m_tab_width;
}

// The advance of the font's own glyph, as HarfBuzz gives it to Pango, or of
// the box that stands in where no font has one.
std::optional<std::int32_t> PangoAdvances::from_font(char32_t character) const
{
    if (!m_fonts || !m_fonts->fontset || !is_plain(character)) return std::nullopt;
    const bool held = hb_set_has(m_fonts->coverage, character) != 0;
    // Pango may draw what no font holds from the font that holds what it
    // decomposes into.
    if (!held) return decomposes(character) ? std::nullopt : std::optional(box_width(character));
    if (is_unassigned_or_private(character)) return std::nullopt;
    PangoFont* const font = pango_fontset_get_font(m_fonts->fontset, character);
    hb_font_t* const hb_font = font ? pango_font_get_hb_font(font) : nullptr;
    hb_codepoint_t glyph = 0;
    const bool found = hb_font && hb_font_get_nominal_glyph(hb_font, character, &glyph);
    const hb_position_t width = found ? hb_font_get_glyph_h_advance(hb_font, glyph) : 0;
    if (font) g_object_unref(font);
    if (!found) return std::nullopt;
    return m_fonts->in_units(width);
}

// The hex box is as wide for every code point of as many digits.
std::int32_t PangoAdvances::box_width(char32_t character) const
{
    std::optional<std::int32_t>& box = m_boxes[character > 0xFFFF ? 1 : 0];
    if (box) return *box;
    PangoFont* const font = pango_fontset_get_font(m_fonts->fontset, character);
    PangoRectangle logical{};
    pango_font_get_glyph_extents(font, PANGO_GET_UNKNOWN_GLYPH(character), nullptr, &logical);
    g_object_unref(font);
    box = m_fonts->in_units(logical.width);
    return *box;
}

// Shaped by Pango as in a layout of its own, without one: the character
// alone itemized and shaped as a whole paragraph, as a layout does with a
// lone character. Alone, since Pango gives a mark the script and the font of
// what comes before it. Where it makes more than one item, it is laid out
// after all.
std::int32_t PangoAdvances::shaped_alone(char32_t character) const
{
    const std::string text = encode_utf8(character);
    GList* const items = pango_itemize(m_fonts->context->gobj(), text.c_str(), 0, static_cast<int>(text.size()),
                                       m_fonts->attributes, nullptr);
    std::int32_t width = 0;
    if (g_list_length(items) == 1) {
        const auto& item = *static_cast<const PangoItem*>(items->data);
        PangoGlyphString* const glyphs = pango_glyph_string_new();
        const auto flags = m_fonts->rounded ? PANGO_SHAPE_ROUND_POSITIONS : PANGO_SHAPE_NONE;
        pango_shape_with_flags(text.c_str(), item.length, text.c_str(), item.length, &item.analysis, glyphs, flags);
        width = pango_glyph_string_get_width(glyphs);
        pango_glyph_string_free(glyphs);
    } else {
        width = lay_out_alone(character);
    }
    g_list_free_full(items, [](gpointer item) { pango_item_free(static_cast<PangoItem*>(item)); });
    return width;
}

std::int32_t PangoAdvances::lay_out_alone(char32_t character) const
{
    m_alone->set_text(encode_utf8(character));
    return m_alone->get_logical_extents().get_width();
}

} // namespace wendaro
