#include "app/source_view/text_area.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace wendaro {

#if WENDARO_ACCESSIBLE_TEXT
namespace {

// Of a change, GTK sends its text along to assistive technologies, the
// whole page with each step. No screen reader speaks a change as long as
// this (Orca ignores longer insertions), and more would put megabytes on
// the bus each second.
constexpr std::size_t announced_characters = 1000;

// Of a line of megabytes, Pango is given this much either side of a place
// where a word or a sentence is looked for.
constexpr std::size_t stretch_characters = 1000;

using SharedText = std::shared_ptr<const std::string>;

// The bytes as GTK reads them, up to a NUL after them.
Glib::RefPtr<Glib::Bytes> terminated_copy(std::string_view text)
{
    return Glib::wrap(g_bytes_new_take(g_strndup(text.data(), text.size()), text.size()));
}

} // namespace
#endif

TextArea::TextArea(TextEditor& editor)
    :
#if WENDARO_ACCESSIBLE_TEXT
      Glib::ObjectBase("WendaroTextArea"), Gtk::AccessibleText(),
#endif
      m_editor(editor)
{
    property_accessible_role() = Gtk::Accessible::Role::TEXT_BOX;
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_MULTI_LINE, TRUE, -1);
#if WENDARO_ACCESSIBLE_TEXT
    m_editor.set_observer(this);
#endif
}

TextArea::~TextArea()
{
#if WENDARO_ACCESSIBLE_TEXT
    m_editor.set_observer(nullptr);
#endif
}

#if WENDARO_ACCESSIBLE_TEXT

void TextArea::caret_moved()
{
    update_caret_position();
    const TextEditor::Range selection = m_editor.selection();
    const bool changed = selection.from != m_told_selection.from || selection.to != m_told_selection.to;
    if (changed && (m_editor.has_selection() || m_told_selection.from != m_told_selection.to)) update_selection_bound();
    m_told_selection = selection;
}

void TextArea::replacing(std::size_t from, std::size_t to)
{
    if (from != to) announce(ContentChange::REMOVE, from, to);
}

void TextArea::replaced(std::size_t from, std::size_t inserted)
{
    if (inserted != 0) announce(ContentChange::INSERT, from, from + inserted);
}

// GTK asks for the text of the change while it announces it; it is given
// as much as a screen reader would speak.
void TextArea::announce(ContentChange change, std::size_t from, std::size_t to)
{
    const TextBuffer& buffer = m_editor.buffer();
    const std::size_t told = std::min(to, buffer.after_code_points(from, announced_characters));
    m_announced = buffer.text().substr(from, told - from);
    const unsigned int start = characters_before(from);
    update_contents(change, start, start + static_cast<unsigned int>(buffer.code_points(from, to)));
    m_announced.reset();
}

Glib::RefPtr<Glib::Bytes> TextArea::get_contents_vfunc(unsigned int start, unsigned int end) const
{
    if (m_announced) return terminated_copy(*m_announced);
    const std::size_t from = offset_of(start);
    const std::size_t to = end == G_MAXUINT ? m_editor.buffer().size()
                                            : m_editor.buffer().after_code_points(from, end - std::min(start, end));
    return contents(from, to);
}

Glib::RefPtr<Glib::Bytes> TextArea::get_contents_at_vfunc(unsigned int offset, Granularity granularity,
                                                          unsigned int* start, unsigned int* end) const
{
    const TextEditor::Range range = text_at(offset_of(offset), granularity);
    *start = characters_before(range.from);
    *end = *start + static_cast<unsigned int>(m_editor.buffer().code_points(range.from, range.to));
    return contents(range.from, range.to);
}

unsigned int TextArea::get_caret_position_vfunc() const
{
    return characters_before(m_editor.caret());
}

bool TextArea::get_selection_vfunc(gsize* n_ranges, GtkAccessibleTextRange** ranges) const
{
    const bool selected = m_editor.has_selection();
    *n_ranges = selected ? 1 : 0;
    if (!ranges) return selected;
    *ranges = nullptr;
    if (!selected) return false;
    const TextEditor::Range selection = m_editor.selection();
    *ranges = g_new(GtkAccessibleTextRange, 1);
    **ranges = {characters_before(selection.from), m_editor.buffer().code_points(selection.from, selection.to)};
    return true;
}

unsigned int TextArea::characters_before(std::size_t offset) const
{
    // The buffer holds less than 4 GiB, so fewer characters than that.
    return static_cast<unsigned int>(m_editor.buffer().code_points(0, offset));
}

std::size_t TextArea::offset_of(unsigned int character) const
{
    return m_editor.buffer().after_code_points(0, character);
}

// The bytes [from, to) with a NUL after them; the text's end is shared, not copied.
Glib::RefPtr<Glib::Bytes> TextArea::contents(std::size_t from, std::size_t to) const
{
    const SharedText text = m_editor.buffer().shared();
    if (to < text->size()) return terminated_copy(std::string_view(*text).substr(from, to - from));
    auto* const owner = new SharedText(text);
    return Glib::wrap(g_bytes_new_with_free_func(
        text->data() + from, to - from, [](gpointer shared) { delete static_cast<SharedText*>(shared); }, owner));
}

TextEditor::Range TextArea::text_at(std::size_t offset, Granularity granularity) const
{
    const TextBuffer& buffer = m_editor.buffer();
    switch (granularity) {
    case Granularity::CHARACTER:
        return {offset, buffer.after_code_points(offset, 1)};
    case Granularity::WORD:
        return break_around(offset, false);
    case Granularity::SENTENCE:
        return break_around(offset, true);
    case Granularity::LINE:
    case Granularity::PARAGRAPH:
        break;
    }
    // No line wraps: a line is a paragraph, from its start to the next one's.
    const std::size_t line = buffer.line_of(offset);
    return {buffer.line_start(line), line + 1 < buffer.line_count() ? buffer.line_start(line + 1) : buffer.size()};
}

// From the start of the word or sentence at `offset` to the start of the
// next, as Pango breaks the text around it in its line.
TextEditor::Range TextArea::break_around(std::size_t offset, bool sentences) const
{
    const TextBuffer& buffer = m_editor.buffer();
    const std::size_t line = buffer.line_of(offset);
    std::size_t from = offset;
    for (std::size_t i = 0; i < stretch_characters && from > buffer.line_start(line); ++i)
        from = buffer.previous_boundary(from);
    const std::size_t to = std::min(buffer.line_end(line), buffer.after_code_points(offset, stretch_characters));
    const std::size_t characters = buffer.code_points(from, to);
    std::vector<PangoLogAttr> breaks(characters + 1);
    pango_get_log_attrs(buffer.text().data() + from, static_cast<int>(to - from), -1, pango_language_get_default(),
                        breaks.data(), static_cast<int>(breaks.size()));
    const auto starts_at = [&](std::size_t i) {
        return sentences ? breaks[i].is_sentence_start != 0 : breaks[i].is_word_start != 0;
    };
    std::size_t first = std::min(buffer.code_points(from, offset), characters);
    while (first > 0 && !starts_at(first))
        --first;
    std::size_t last = std::min(buffer.code_points(from, offset) + 1, characters);
    while (last < characters && !starts_at(last))
        ++last;
    return {buffer.after_code_points(from, first), buffer.after_code_points(from, last)};
}

#else

// The caret's line around the caret, as the area's description.
void TextArea::caret_moved()
{
    const TextEditor::Range range = m_editor.around_caret(surrounding_characters);
    const std::string around = m_editor.buffer().text().substr(range.from, range.to - range.from);
    gtk_accessible_update_property(GTK_ACCESSIBLE(gobj()), GTK_ACCESSIBLE_PROPERTY_DESCRIPTION, around.c_str(), -1);
}

#endif

} // namespace wendaro
