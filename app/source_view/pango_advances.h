// The advances of the page-source box's font, as Pango lays each character
// out alone. Most characters are measured from the font itself, through
// HarfBuzz, a few tens of nanoseconds each; those that Pango treats apart
// (marks, format characters, spaces, what is hidden) are itemized and shaped
// by Pango, each alone. A page of a million distinct characters is measured
// in a few tens of milliseconds.
#pragma once

#include "app/page_source/text_geometry.h"

#include <gtkmm.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace wendaro {

// A layout as the box draws with it: one paragraph, no kerning or ligatures.
Glib::RefPtr<Pango::Layout> plain_layout(const Glib::RefPtr<Pango::Context>& context,
                                         const Pango::FontDescription& font);

class PangoAdvances : public Advances {
public:
    PangoAdvances();
    ~PangoAdvances() override;
    PangoAdvances(const PangoAdvances&) = delete;
    PangoAdvances& operator=(const PangoAdvances&) = delete;

    void set_font(const Glib::RefPtr<Pango::Context>& context, const Pango::FontDescription& font);
    std::int32_t advance(char32_t character) const override;
    std::int32_t tab_width() const override;
    int row_height() const { return m_row_height; }

private:
    // Advances by code point, in pages of 256 made when first needed.
    class Table {
    public:
        static constexpr std::int32_t unmeasured = INT32_MIN;
        std::int32_t at(char32_t character) const;
        void set(char32_t character, std::int32_t advance);
        void clear();

    private:
        using Page = std::array<std::int32_t, 256>;
        std::vector<std::unique_ptr<Page>> m_pages = std::vector<std::unique_ptr<Page>>(0x1100);
    };
    struct Fonts;

    std::int32_t measure(char32_t character) const;
    std::optional<std::int32_t> from_font(char32_t character) const;
    std::int32_t box_width(char32_t character) const;
    std::int32_t shaped_alone(char32_t character) const;
    std::int32_t lay_out_alone(char32_t character) const;

    std::unique_ptr<Fonts> m_fonts;
    Glib::RefPtr<Pango::Layout> m_alone;
    mutable Table m_table;
    // A hex box's width for code points of four digits, and of more.
    mutable std::array<std::optional<std::int32_t>, 2> m_boxes;
    std::int32_t m_tab_width = 1;
    int m_row_height = 1;
};

} // namespace wendaro
