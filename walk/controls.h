// The controls as the walk and the handlers see them. The GTK window and the
// test doubles implement the protected parts; the rules every list and text
// box keeps (the 16-bit bounds, one notification per write or selection) are
// written here once. A failing operation throws.
#pragma once

#include "walk/shared_text.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace wendaro {

// Counts and indexes of the lists are 16-bit, as the walk reads them.
using ListIndex = std::int16_t;

class ControlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using Notification = std::function<void()>;

// A control's notification, raised synchronously inside the write or the
// selection that causes it, so that an error in the handler reaches that
// statement.
class Notifier {
public:
    void connect(Notification handler) { m_handler = std::move(handler); }

protected:
    void raise() const
    {
        if (m_handler) m_handler();
    }

private:
    Notification m_handler;
};

// An unsorted single-selection list of texts; select raises the click.
class ListBox : public Notifier {
public:
    static constexpr std::size_t max_entries = 32767;

    virtual ~ListBox() = default;
    ListIndex count() const;
    // The entry's text as the list keeps it: entries that repeat a text may
    // share one.
    SharedText entry_at(ListIndex index) const;
    // -1 when no entry is selected.
    virtual ListIndex selected_index() const = 0;
    void append(std::string_view text);
    // Whether the list holds as many entries as it can, so that an append fails.
    bool full() const;
    virtual void clear() = 0;
    // Raises the click every time, also for the entry already selected.
    void select(ListIndex index);
    virtual void show() = 0;

protected:
    virtual std::size_t entry_count() const = 0;
    virtual SharedText entry_text(std::size_t index) const = 0;
    virtual void append_entry(std::string_view text) = 0;
    virtual void select_entry(std::size_t index) = 0;

private:
    std::size_t checked_index(ListIndex index) const;
};

// A text box; every write raises the change, also with the same text.
class TextBox : public Notifier {
public:
    virtual ~TextBox() = default;
    virtual std::string text() const = 0;
    // The text as it stands, shared rather than copied where the box keeps
    // it so. What is shared never changes, whatever the box is given next.
    virtual SharedText shared_text() const;
    // A text made for the box.
    void set_text(std::string text);
    // A text that others hold too, such as a list's entry.
    void set_text(SharedText text);

protected:
    virtual void replace_text(std::string_view text) = 0;
    // A box that can keep the text it is given takes it over; the others copy it.
    virtual void take_text(std::string&& text);
    // A box that keeps its text as a share holds the same; the others copy it.
    virtual void share_text(SharedText text);
};

class Label {
public:
    virtual ~Label() = default;
    virtual void set_caption(std::string_view caption) = 0;
    virtual void show() = 0;
};

} // namespace wendaro
