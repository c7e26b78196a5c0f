#pragma once

// Owners of the GLib and libsecret values this crate handles, each released
// by its own function.

#include <libsecret/secret.h>

#include <memory>
#include <vector>

namespace zuda_secret {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;
using HashTablePtr = std::unique_ptr<GHashTable, HashTableUnref>;
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;
using ItemList = std::vector<GObjectPtr<SecretItem>>;

// Takes over a list of items that the caller owns, and the list itself.
inline ItemList take_items(GList* list) {
  ItemList items;
  for (GList* link = list; link != nullptr; link = link->next) items.emplace_back(static_cast<SecretItem*>(link->data));
  g_list_free(list);
  return items;
}

}  // namespace zuda_secret
