// Helpers for tests that show a widget in a real window.
#pragma once

#include <gtkmm.h>

#include <chrono>
#include <functional>
#include <string>

namespace wendaro::testing {

// Iterates the main context until nothing is pending.
inline void settle()
{
    while (g_main_context_pending(nullptr))
        g_main_context_iteration(nullptr, FALSE);
}

// Iterates the main context until `done` holds or a few seconds have passed.
inline bool iterate_until(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        g_main_context_iteration(nullptr, TRUE);
    return done();
}

// Waits until the widget's window has painted a frame after this call.
inline void wait_for_frame(Gtk::Widget& widget)
{
    bool painted = false;
    auto* clock = widget.get_frame_clock()->gobj();
    const gulong handler =
        g_signal_connect_swapped(clock, "after-paint", G_CALLBACK(+[](bool* flag) { *flag = true; }), &painted);
    widget.queue_draw();
    iterate_until([&painted] { return painted; });
    g_signal_handler_disconnect(clock, handler);
    settle();
}

// The first controller of `type` on the widget.
inline GtkEventController* controller_of(Gtk::Widget& widget, GType type)
{
    GListModel* controllers = gtk_widget_observe_controllers(widget.gobj());
    GtkEventController* found = nullptr;
    for (guint i = 0; found == nullptr && i < g_list_model_get_n_items(controllers); ++i) {
        auto* controller = static_cast<GtkEventController*>(g_list_model_get_item(controllers, i));
        if (G_TYPE_CHECK_INSTANCE_TYPE(controller, type)) found = controller;
        g_object_unref(controller);
    }
    g_object_unref(controllers);
    return found;
}

// A key press as the widget's key controller reports it; true when the widget took it.
inline bool press_key(Gtk::Widget& widget, guint keyval, GdkModifierType state = GdkModifierType(0))
{
    gboolean handled = FALSE;
    g_signal_emit_by_name(controller_of(widget, GTK_TYPE_EVENT_CONTROLLER_KEY), "key-pressed", keyval, 0u, state,
                          &handled);
    return handled == TRUE;
}

// Text that an input method hands over, as when composed or typed in any script.
inline void commit_text(Gtk::Widget& widget, const char* text)
{
    auto* keys = GTK_EVENT_CONTROLLER_KEY(controller_of(widget, GTK_TYPE_EVENT_CONTROLLER_KEY));
    g_signal_emit_by_name(gtk_event_controller_key_get_im_context(keys), "commit", text);
}

} // namespace wendaro::testing
