#include "walk/controls.h"

namespace wendaro {

ListIndex ListBox::count() const
{
    // The cast keeps the value as long as entries come in through append, since 32767 is the
    // largest ListIndex.
    return static_cast<ListIndex>(entry_count());
}

SharedText ListBox::entry_at(ListIndex index) const
{
    return entry_text(checked_index(index));
}

void ListBox::append(std::string_view text)
{
    if (full()) throw ControlError("list: it holds 32767 entries, the most it can");
    append_entry(text);
}

bool ListBox::full() const
{
    return entry_count() >= max_entries;
}

void ListBox::select(ListIndex index)
{
    select_entry(checked_index(index));
    raise();
}

std::size_t ListBox::checked_index(ListIndex index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= entry_count())
        throw ControlError("list: no entry at index " + std::to_string(index));
    return static_cast<std::size_t>(index);
}

SharedText TextBox::shared_text() const
{
    return share(text());
}

void TextBox::set_text(std::string text)
{
    take_text(std::move(text));
    raise();
}

void TextBox::set_text(SharedText text)
{
    share_text(std::move(text));
    raise();
}

void TextBox::take_text(std::string&& text)
{
    replace_text(text);
}

void TextBox::share_text(SharedText text)
{
    replace_text(*text);
}

} // namespace wendaro
