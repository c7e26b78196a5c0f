#include "zuda_secret/testing/secret_service_session.h"

#include <libsecret/secret.h>

#include <memory>

#include "glib_handles.h"
#include "xlog/fatal.h"
#include "zuda_secret/secret_service.h"

namespace zuda_secret::testing {
namespace {

// Ours with only the attributes given.
SecretSchema schema_with(std::initializer_list<const char*> attributes) {
  SecretSchema schema{};
  schema.name = SecretService::kSchemaName.data();  // a literal: NUL-terminated
  schema.flags = SECRET_SCHEMA_NONE;
  int index = 0;
  for (const char* name : attributes) schema.attributes[index++] = {name, SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

void check(GError* error, std::string_view doing) {
  if (!error) return;
  GErrorPtr owned(error);
  xlog::fatal(std::string(doing) + ": " + owned->message);
}

GObjectPtr<::SecretService> service() {
  GError* error = nullptr;
  GObjectPtr<::SecretService> service(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error));
  check(error, "reaching the Secret Service");
  return service;
}

}  // namespace

void use_secret_service(zuda::testing::TestPlatform& platform) {
  platform.set_credential_backend(std::make_unique<SecretService>());
}

std::vector<StoredItem> items_of(std::string_view server) {
  const SecretSchema schema = schema_with({"server"});
  const std::string text(server);
  HashTablePtr query(secret_attributes_build(&schema, "server", text.c_str(), nullptr));
  const auto search = [&](GError** error) {
    return secret_service_search_sync(service().get(), &schema, query.get(), SECRET_SEARCH_ALL, nullptr, error);
  };
  GError* error = nullptr;
  GList* found = search(&error);
  // The search loads each item it finds; one that the code under test deletes
  // in between is gone by then, and the daemon answers "No such secret item"
  // as an unknown method. The next search no longer finds it.
  for (int retry = 0; retry < 5 && g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD); ++retry) {
    g_clear_error(&error);
    found = search(&error);
  }
  check(error, "searching the Secret Service");
  std::vector<StoredItem> items;
  for (const auto& item : take_items(found)) {
    StoredItem stored;
    std::unique_ptr<gchar, decltype(&g_free)> label(secret_item_get_label(item.get()), &g_free);
    if (label) stored.label = label.get();
    HashTablePtr attributes(secret_item_get_attributes(item.get()));
    GHashTableIter at;
    gpointer name = nullptr;
    gpointer value = nullptr;
    g_hash_table_iter_init(&at, attributes.get());
    while (g_hash_table_iter_next(&at, &name, &value)) {
      stored.attributes.emplace(static_cast<const char*>(name), static_cast<const char*>(value));
    }
    items.push_back(std::move(stored));
  }
  return items;
}

void store_without_account(std::string_view server, std::string_view secret) {
  const SecretSchema schema = schema_with({"server"});
  const std::string text(server);
  HashTablePtr attributes(secret_attributes_build(&schema, "server", text.c_str(), nullptr));
  SecretValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* error = nullptr;
  secret_service_store_sync(service().get(), &schema, attributes.get(), SECRET_COLLECTION_DEFAULT, text.c_str(),
                            value.get(), nullptr, &error);
  check(error, "storing an item without account");
}

void lock_default_collection() {
  const auto reached = service();
  GError* error = nullptr;
  GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
      reached.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
  check(error, "finding the default collection");
  if (!collection) xlog::fatal("the session has no default collection");
  GList* objects = g_list_append(nullptr, collection.get());
  secret_service_lock_sync(reached.get(), objects, nullptr, nullptr, &error);
  g_list_free(objects);
  check(error, "locking the default collection");
}

}  // namespace zuda_secret::testing
