/*
 * Keeps a growing list of shared texts and offers it to GTK as a list model. EntryModel holds one
 * reference to a GObject in which the entries live, and GTK reads them through the interface
 * functions registered with its type. Appending only stores texts; the string object for a
 * position is made when GTK first asks for it, then kept until the list is cleared or finalized.
 * Both vectors change before GTK is told, since it may read the list during the signal.
 */
#include "app/window/entry_model.h"

#include "platform/text/readable_text.h"

#include <gtk/gtk.h>

#include <iterator>
#include <memory>

namespace wendaro {
namespace {

// The two vectors have the same length whenever GTK can ask for an item.
struct Entries {
    std::vector<SharedText> texts;
    // The objects made so far, by position; null where none was asked for.
    std::vector<GtkStringObject*> objects;
};

// A GObject that implements GListModel over Entries, which live in it.
struct EntryList {
    // First, so that a pointer to the object is also one to its GObject.
    GObject parent_instance;
    Entries entries;
};

struct EntryListClass {
    GObjectClass parent_class;
};

GObjectClass* parent_class = nullptr;

Entries& entries_of(gpointer list)
{
    return static_cast<EntryList*>(list)->entries;
}

// Gives up the list's own references; an object that a row still holds lives on.
void release_objects(Entries& entries)
{
    for (GtkStringObject* const object : entries.objects)
        if (object) g_object_unref(object);
    entries.objects.clear();
}

void entry_list_init(GTypeInstance* instance, gpointer)
{
    // GObject allocates raw memory and runs no C++ constructor, so the vectors are built in place
    // here and destroyed by hand in finalize.
    std::construct_at(&reinterpret_cast<EntryList*>(instance)->entries);
}

void entry_list_finalize(GObject* object)
{
    // The vector holds plain pointers, so its destructor would not release the objects.
    release_objects(entries_of(object));
    std::destroy_at(&entries_of(object));
    parent_class->finalize(object);
}

void entry_list_class_init(gpointer klass, gpointer)
{
    parent_class = static_cast<GObjectClass*>(g_type_class_peek_parent(klass));
    static_cast<GObjectClass*>(klass)->finalize = &entry_list_finalize;
}

GType item_type(GListModel*)
{
    return GTK_TYPE_STRING_OBJECT;
}

guint item_count(GListModel* list)
{
    return static_cast<guint>(entries_of(list).texts.size());
}

// What a row shows of the entry, which stays whole in the model: the same
// object for a position every time, as long as the entry stays.
gpointer item_at(GListModel* list, guint position)
{
    Entries& entries = entries_of(list);
    if (position >= entries.texts.size()) return nullptr;
    GtkStringObject*& object = entries.objects[position];
    if (!object) {
        const std::string& text = *entries.texts[position];
        const std::string_view shown = readable_part(text);
        // GTK copies the string, so the temporary may go at the end of the statement.
        object = gtk_string_object_new(shown.size() == text.size() ? text.c_str() : std::string(shown).c_str());
    }
    // The caller owns the reference it gets; the list keeps its own.
    return g_object_ref(object);
}

void list_model_init(gpointer interface, gpointer)
{
    auto* const model = static_cast<GListModelInterface*>(interface);
    model->get_item_type = &item_type;
    model->get_n_items = &item_count;
    model->get_item = &item_at;
}

GType entry_list_type()
{
    // A type name can be registered only once in a process, hence the static.
    static const GType type = [] {
        const GType registered =
            g_type_register_static_simple(G_TYPE_OBJECT, "WendaroEntryList", sizeof(EntryListClass),
                                          &entry_list_class_init, sizeof(EntryList), &entry_list_init, GTypeFlags{});
        const GInterfaceInfo list_model{&list_model_init, nullptr, nullptr};
        g_type_add_interface_static(registered, G_TYPE_LIST_MODEL, &list_model);
        return registered;
    }();
    return type;
}

} // namespace

EntryModel::EntryModel() : m_object(static_cast<GObject*>(g_object_new(entry_list_type(), nullptr))) {}

EntryModel::~EntryModel()
{
    g_object_unref(m_object);
}

GListModel* EntryModel::list() const
{
    return G_LIST_MODEL(m_object);
}

std::size_t EntryModel::size() const
{
    return entries_of(m_object).texts.size();
}

const SharedText& EntryModel::at(std::size_t index) const
{
    return entries_of(m_object).texts.at(index);
}

void EntryModel::append(std::vector<SharedText>&& texts)
{
    if (texts.empty()) return;
    Entries& entries = entries_of(m_object);
    const auto position = static_cast<guint>(entries.texts.size());
    entries.texts.insert(entries.texts.end(), std::make_move_iterator(texts.begin()),
                         std::make_move_iterator(texts.end()));
    entries.objects.resize(entries.texts.size(), nullptr);
    // Two texts appended to three are announced as position 3, none removed, two added. Moving the
    // elements out left the size of `texts` as it was, so it is cleared only afterwards.
    g_list_model_items_changed(list(), position, 0, static_cast<guint>(texts.size()));
    texts.clear();
}

void EntryModel::clear()
{
    Entries& entries = entries_of(m_object);
    const auto removed = static_cast<guint>(entries.texts.size());
    if (removed == 0) return;
    release_objects(entries);
    // Fresh storage, so that a short list does not keep a long one's.
    std::vector<SharedText>().swap(entries.texts);
    g_list_model_items_changed(list(), 0, removed, 0);
}

} // namespace wendaro
