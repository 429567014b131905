/*
 * Searches widget trees depth first and reads or drives what it finds, mostly through GTK's C
 * interface. The key and text helpers emit signals straight on a widget's key controller or its
 * input method context, so nothing travels through the display's event queue. The clipboard and
 * frame helpers instead run the main loop until a callback has set a local variable of theirs.
 */
#include "tests/display/widgets.h"

#include "tests/support/main_loop.h"

#include <optional>

namespace wendaro::testing {

// A parent is tested before its children and a child's whole subtree before the next sibling, so
// among widgets of the same name the first in that order wins.
Gtk::Widget* find_widget(Gtk::Widget& root, std::string_view name)
{
    if (root.get_name() == Glib::ustring(std::string(name))) return &root;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
        if (Gtk::Widget* const found = find_widget(*child, name)) return found;
    return nullptr;
}

Gtk::Widget* first_descendant_of_type(Gtk::Widget& root, GType type)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(root.gobj(), type)) return &root;
    for (Gtk::Widget* child = root.get_first_child(); child; child = child->get_next_sibling())
        if (Gtk::Widget* const found = first_descendant_of_type(*child, type)) return found;
    return nullptr;
}

GtkEventController* controller_of(Gtk::Widget& widget, GType type)
{
    GListModel* const controllers = gtk_widget_observe_controllers(widget.gobj());
    GtkEventController* found = nullptr;
    for (guint i = 0; found == nullptr && i < g_list_model_get_n_items(controllers); ++i) {
        auto* const controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (G_TYPE_CHECK_INSTANCE_TYPE(controller, type)) found = controller;
        // The model hands out a reference of its own with each item. Dropping it leaves the widget
        // as owner, so the pointer returned is borrowed and must not be unreferenced by the
        // caller.
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

std::vector<std::string> list_entries(Gtk::Widget& list)
{
    // The list view may sit deeper, as inside a scrolled window, but there must be one, and its
    // items must be string objects.
    auto* const view = GTK_LIST_VIEW(first_descendant_of_type(list, GTK_TYPE_LIST_VIEW)->gobj());
    GListModel* const model = G_LIST_MODEL(gtk_list_view_get_model(view));
    std::vector<std::string> entries;
    for (guint i = 0; i < g_list_model_get_n_items(model); ++i) {
        auto* const item = GTK_STRING_OBJECT(g_list_model_get_item(model, i));
        entries.emplace_back(gtk_string_object_get_string(item));
        g_object_unref(item);
    }
    return entries;
}

Gdk::Rectangle bounds_in(Gtk::Widget& widget, Gtk::Widget& container)
{
    graphene_rect_t bounds;
    // An empty rectangle means that the bounds could not be expressed in the container's
    // coordinates.
    if (!gtk_widget_compute_bounds(widget.gobj(), container.gobj(), &bounds)) return {};
    // The casts cut fractions off: 10.7 becomes 10.
    return Gdk::Rectangle(static_cast<int>(bounds.origin.x), static_cast<int>(bounds.origin.y),
                          static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height));
}

bool emit_key_pressed(Gtk::Widget& widget, guint keyval, GdkModifierType state)
{
    gboolean handled = FALSE;
    // The zero is the hardware keycode, and the last argument receives the handler's answer.
    g_signal_emit_by_name(controller_of(widget, GTK_TYPE_EVENT_CONTROLLER_KEY), "key-pressed", keyval, 0u, state,
                          &handled);
    return handled == TRUE;
}

void commit_text(Gtk::Widget& widget, const char* text)
{
    auto* const keys = GTK_EVENT_CONTROLLER_KEY(controller_of(widget, GTK_TYPE_EVENT_CONTROLLER_KEY));
    g_signal_emit_by_name(gtk_event_controller_key_get_im_context(keys), "commit", text);
}

std::string clipboard_text(Gtk::Widget& widget)
{
    std::optional<std::string> text;
    auto clipboard = widget.get_clipboard();
    clipboard->read_text_async(
        [&](Glib::RefPtr<Gio::AsyncResult>& result) { text = clipboard->read_text_finish(result).raw(); });
    iterate_until([&] { return text.has_value(); });
    return text.value_or("(nothing)");
}

void wait_for_frame(Gtk::Widget& widget)
{
    bool painted = false;
    GdkFrameClock* const clock = widget.get_frame_clock()->gobj();
    // Connected before the draw is queued, so that the frame asked for cannot slip by. The handler
    // writes to a local variable and is therefore disconnected before returning.
    const gulong handler =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    widget.queue_draw();
    // The frame clock wakes the context itself.
    iterate_until([&painted] { return painted; }, std::chrono::seconds(20), Wake::at_deadline);
    g_signal_handler_disconnect(clock, handler);
    settle();
}

} // namespace wendaro::testing
