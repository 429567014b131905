// The entries of a list box as a GListModel of GtkStringObjects that keeps
// their texts as shares and makes an object only for a position that is
// asked for: the view asks for the rows it builds, so a list of 32,767
// entries holds a few hundred objects, not one for each. An object holds
// what its row shows, the readable part of the entry; at() gives the whole.
#pragma once

#include "walk/shared_text.h"

#include <gio/gio.h>

#include <cstddef>
#include <string>
#include <vector>

namespace wendaro {

class EntryModel {
public:
    EntryModel();
    ~EntryModel();
    EntryModel(const EntryModel&) = delete;
    EntryModel& operator=(const EntryModel&) = delete;

    // The model as GTK takes it; it stays the model's own.
    GListModel* list() const;
    std::size_t size() const;
    const SharedText& at(std::size_t index) const;
    // Takes the texts over, last, and tells the model's watchers once.
    void append(std::vector<SharedText>&& texts);
    void clear();

private:
    GObject* m_object;
};

} // namespace wendaro
