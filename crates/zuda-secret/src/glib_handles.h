#pragma once

// Owners of the libsecret values this crate handles, each released by its
// own function; the GLib ones are shared (zuda_secret/glib_ptr.h).

#include <libsecret/secret.h>

#include <memory>
#include <vector>

#include "zuda_secret/glib_ptr.h"

namespace zuda_secret {

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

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
