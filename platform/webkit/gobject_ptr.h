// A GObject held by its owner: let go with it, also when a constructor
// after it throws.
#pragma once

#include <glib-object.h>

#include <memory>

namespace wendaro {

struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};

template <typename Object> using GObjectPtr = std::unique_ptr<Object, GObjectUnref>;

} // namespace wendaro
