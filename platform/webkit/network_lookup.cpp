/*
 * Carries one lookup through a GTask: look_up_later packs its arguments into a Lookup that the
 * task owns, look_up fills in found on a worker thread, and looked_up then passes it to answer on
 * the main context the task was created under.
 */
#include "platform/webkit/network_lookup.h"

#include <gio/gio.h>

namespace wendaro {
namespace {

struct Lookup {
    NetworkGuard::Passage passage;
    std::shared_ptr<const AddressSpaces> spaces;
    std::shared_ptr<const Resolver> resolver;
    LookedUp answer;
    // What could not be found counts as the deepest: the walk does not go.
    NetworkGuard::Spaces found{AddressSpace::public_network, AddressSpace::local};
};

void look_up(GTask* task, gpointer, gpointer data, GCancellable*)
{
    auto& lookup = *static_cast<Lookup*>(data);
    // No exception may unwind into GLib's C frames; after one, found keeps its initial value and
    // the task still returns, so answer is called.
    try {
        lookup.found = NetworkGuard::look_up(lookup.passage, *lookup.spaces, *lookup.resolver);
    } catch (...) {
    }
    g_task_return_boolean(task, TRUE);
}

void looked_up(GObject*, GAsyncResult* result, gpointer)
{
    const auto& lookup = *static_cast<const Lookup*>(g_task_get_task_data(G_TASK(result)));
    lookup.answer(lookup.found);
}

} // namespace

void look_up_later(NetworkGuard::Passage passage, std::shared_ptr<const AddressSpaces> spaces,
                   std::shared_ptr<const Resolver> resolver, LookedUp answer)
{
    GTask* const task = g_task_new(nullptr, nullptr, looked_up, nullptr);
    g_task_set_task_data(task,
                         new Lookup{std::move(passage), std::move(spaces), std::move(resolver), std::move(answer)},
                         [](gpointer data) { delete static_cast<Lookup*>(data); });
    g_task_run_in_thread(task, look_up);
    // The running task holds its own reference, which keeps the Lookup alive until looked_up has
    // run.
    g_object_unref(task);
}

} // namespace wendaro
