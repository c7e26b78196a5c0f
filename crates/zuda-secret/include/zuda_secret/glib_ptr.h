#pragma once

// Owners of GLib values, each released by its own function. The credential
// store talks to the desktop through GLib (libsecret), and so does the X11
// platform (the desktop portal over GDBus); both hold GLib's values in these.

#include <glib-object.h>

#include <memory>

namespace zuda_secret {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct GVariantUnref {
  void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantUnref>;
using GCharPtr = std::unique_ptr<gchar, GFree>;

}  // namespace zuda_secret
