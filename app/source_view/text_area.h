// The area of the page-source box that draws the text and takes the focus,
// the keys and the mouse, and what it tells assistive technologies. From
// GTK 4.14 on a widget of the program's own can give them its text as GTK's
// text views do: the whole text, the caret and the selection, and each
// change. Before, they hear the caret's line as the area's description.
#pragma once

#include "app/page_source/text_editor.h"

#include <gtkmm.h>

#include <cstddef>
#include <optional>
#include <string>

#define WENDARO_ACCESSIBLE_TEXT GTKMM_CHECK_VERSION(4, 14, 0)

namespace wendaro {

// How much of the caret's line the input method is told, and before GTK
// 4.14 assistive technologies: enough for a sentence, never a whole
// minified page.
inline constexpr std::size_t surrounding_characters = 256;

// The interface comes first: gtkmm adds it to the area's type before the
// area is made.
class TextArea :
#if WENDARO_ACCESSIBLE_TEXT
    public Gtk::AccessibleText,
    private TextEditor::Observer,
#endif
    public Gtk::DrawingArea {
public:
    // The text of `editor`, which must outlive the area.
    explicit TextArea(TextEditor& editor);
    ~TextArea() override;
    TextArea(const TextArea&) = delete;
    TextArea& operator=(const TextArea&) = delete;

    // Tells them where the caret and the selection are now.
    void caret_moved();

#if WENDARO_ACCESSIBLE_TEXT
    // The widget's, not the interface's.
    using Gtk::DrawingArea::gobj;
#endif

private:
    TextEditor& m_editor;

#if WENDARO_ACCESSIBLE_TEXT
    void replacing(std::size_t from, std::size_t to) override;
    void replaced(std::size_t from, std::size_t inserted) override;
    void announce(ContentChange change, std::size_t from, std::size_t to);

    Glib::RefPtr<Glib::Bytes> get_contents_vfunc(unsigned int start, unsigned int end) const override;
    Glib::RefPtr<Glib::Bytes> get_contents_at_vfunc(unsigned int offset, Granularity granularity, unsigned int* start,
                                                    unsigned int* end) const override;
    unsigned int get_caret_position_vfunc() const override;
    bool get_selection_vfunc(gsize* n_ranges, GtkAccessibleTextRange** ranges) const override;

    // Offsets in characters, as assistive technologies count them, and in
    // bytes, as the buffer does.
    unsigned int characters_before(std::size_t offset) const;
    std::size_t offset_of(unsigned int character) const;
    Glib::RefPtr<Glib::Bytes> contents(std::size_t from, std::size_t to) const;
    TextEditor::Range text_at(std::size_t offset, Granularity granularity) const;
    TextEditor::Range break_around(std::size_t offset, bool sentences) const;

    // What GTK is told of the change it announces.
    std::optional<std::string> m_announced;
    TextEditor::Range m_told_selection{0, 0};
#endif
};

} // namespace wendaro
