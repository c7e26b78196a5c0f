#include "zuda_secret/secret_service.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "call_thread.h"
#include "glib_handles.h"
#include "prompt.h"
#include "watchdog.h"
#include "xlog/xlog.h"

namespace zuda_secret {
namespace {

using zuda::platform::Credentials;

// The step a failure happened in starts its message.
constexpr std::string_view kUpdating = "updating password failed: ";
constexpr std::string_view kCreating = "creating password failed: ";
constexpr std::string_view kReading = "reading password failed: ";
constexpr std::string_view kDeleting = "delete password failed: ";

SecretSchema our_schema(SecretSchemaFlags flags) {
  SecretSchema schema{};
  schema.name = SecretService::kSchemaName.data();  // a literal: NUL-terminated
  schema.flags = flags;
  schema.attributes[0] = {"server", SECRET_SCHEMA_ATTRIBUTE_STRING};
  schema.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

// What items are stored and changed with: they name their schema
// (xdg:schema), as the items of earlier versions do.
const SecretSchema* item_schema() {
  static const SecretSchema ours = our_schema(SECRET_SCHEMA_NONE);
  return &ours;
}

// What items are found with: by their attributes alone. A keyring loaded
// locked shows only hashed attributes, among which gnome-keyring does not
// match the schema's name, so a search naming it finds nothing to unlock.
const SecretSchema* search_schema() {
  static const SecretSchema ours = our_schema(SECRET_SCHEMA_DONT_MATCH_NAME);
  return &ours;
}

xstd::Error failed(std::string_view step, GErrorPtr error) {
  if (g_dbus_error_is_remote_error(error.get())) g_dbus_error_strip_remote_error(error.get());
  return xstd::Error(std::string(step) + error->message);
}

// A bound as people say it: "1 minute", "10 seconds", "150 milliseconds".
std::string spoken(std::chrono::milliseconds bound) {
  const auto say = [](std::int64_t count, std::string_view unit) {
    return fmt::format("{} {}{}", count, unit, count == 1 ? "" : "s");
  };
  const std::int64_t ms = bound.count();
  if (ms != 0 && ms % 60'000 == 0) return say(ms / 60'000, "minute");
  if (ms != 0 && ms % 1'000 == 0) return say(ms / 1'000, "second");
  return say(ms, "millisecond");
}

}  // namespace

namespace detail {

// Reaching the service, and waiting on it, given up once for the calls
// waiting together (see the header). Calls take their number as they are
// made, on the caller's thread; they run on the call thread, one at a time.
class Reach : public std::enable_shared_from_this<Reach> {
 public:
  explicit Reach(SecretServiceBounds bounds) : bounds_(bounds), watchdog_(bounds.reply, bounds.prompt) {}

  // What a wait waits for, which its bound and the failure past it name.
  enum class Awaited {
    Reply,     // the service's answer to a call
    Unlock,    // the user's answer to an unlock prompt
    Creation,  // the user's answer to the prompt creating the default collection
  };

  // A call's place in line, which it shows when it reaches for the service,
  // and through which it waits.
  class Ticket {
   public:
    Ticket(std::shared_ptr<Reach> reach, std::uint64_t number) : reach_(std::move(reach)), number_(number) {}
    // The service, or why it cannot be reached, after `step`.
    xstd::Result<GObjectPtr<::SecretService>> connect(std::string_view step) const {
      return reach_->connect(number_, step);
    }
    // Runs `call(cancellable, &error)`, a call that fails by setting its
    // error and never prompts, within the reply's bound. Past it the call
    // fails naming what did not come, as do the calls made before.
    template <typename Call>
    xstd::Result<void> wait(std::string_view step, Call&& call) const {
      return reach_->wait(step, Awaited::Reply, std::forward<Call>(call));
    }

    // Unlocks the objects at `paths`, prompting where the service asks to,
    // within the prompt's bound; the paths now unlocked.
    xstd::Result<std::vector<std::string>> unlock(std::string_view step, ::SecretService* service,
                                                  const std::vector<std::string>& paths) const {
      std::vector<std::string> unlocked;
      XTRY(reach_->wait(step, Awaited::Unlock, [&](GCancellable* cancellable, GError** error) {
        unlocked = detail::unlock(service, paths, cancellable, error, reach_->bounds_.reply);
      }));
      return unlocked;
    }

    // Creates the default collection, prompting for its password where the
    // service asks to, within the prompt's bound; its path, empty when the
    // user declined.
    xstd::Result<std::string> create_default_collection(std::string_view step, ::SecretService* service) const {
      std::string created;
      XTRY(reach_->wait(step, Awaited::Creation, [&](GCancellable* cancellable, GError** error) {
        created = detail::create_collection(service, "Default keyring", SECRET_COLLECTION_DEFAULT, cancellable, error,
                                            reach_->bounds_.reply);
      }));
      return created;
    }

   private:
    std::shared_ptr<Reach> reach_;
    std::uint64_t number_;
  };

  Ticket ticket() { return Ticket(shared_from_this(), made_.fetch_add(1, std::memory_order_relaxed) + 1); }

  void stop_prompts() { watchdog_.stop_prompts(); }

 private:
  xstd::Result<GObjectPtr<::SecretService>> connect(std::uint64_t call, std::string_view step) {
    if (call <= failed_through_) return std::unexpected(xstd::Error(std::string(step) + failure_));
    GObjectPtr<::SecretService> service;
    const xstd::Result<void> reached = wait(step, Awaited::Reply, [&](GCancellable* cancellable, GError** error) {
      service.reset(secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, cancellable, error));
    });
    // Not reached: the calls waiting would fail alike.
    if (!reached) return give_up(step, reached.error().message().substr(step.size()));
    return service;
  }

  template <typename Call>
  xstd::Result<void> wait(std::string_view step, Awaited awaited, Call&& call) {
    const Watchdog::Wait waiting =
        watchdog_.start(awaited == Awaited::Reply ? Watchdog::Kind::Reply : Watchdog::Kind::Prompt);
    GError* error = nullptr;
    std::forward<Call>(call)(waiting.cancellable(), &error);
    if (!error) return {};
    if (waiting.ended_by_watchdog()) {
      g_error_free(error);
      return give_up(step, overdue(awaited));
    }
    return std::unexpected(failed(step, GErrorPtr(error)));
  }

  std::string overdue(Awaited awaited) const {
    switch (awaited) {
      case Awaited::Reply:
        return "the Secret Service did not answer within " + spoken(bounds_.reply);
      case Awaited::Unlock:
        if (watchdog_.prompts_stopped()) return "the keyring is locked and the program closed before it was unlocked";
        return "the keyring is locked and its unlock prompt was not answered within " + spoken(bounds_.prompt);
      case Awaited::Creation:
        if (watchdog_.prompts_stopped()) {
          return "the keyring has no default collection and the program closed before one was created";
        }
        return "the keyring has no default collection and the prompt creating one was not answered within " +
               spoken(bounds_.prompt);
    }
    return {};
  }

  // Every call made by now is this one or waits behind it.
  std::unexpected<xstd::Error> give_up(std::string_view step, std::string reason) {
    failed_through_ = made_.load(std::memory_order_relaxed);
    failure_ = std::move(reason);
    return std::unexpected(xstd::Error(std::string(step) + failure_));
  }

  SecretServiceBounds bounds_;
  Watchdog watchdog_;
  std::atomic<std::uint64_t> made_{0};
  // The call thread's: the last call made when the service was last given
  // up on, and why.
  std::uint64_t failed_through_ = 0;
  std::string failure_;
};

}  // namespace detail

namespace {

using Ticket = detail::Reach::Ticket;

// D-Bus carries UTF-8 text without NUL; anything else would address another
// item than the one asked for.
xstd::Result<void> check_text(std::string_view step, std::string_view what, const std::string& text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return {};
  return xstd::fail("{}the {} is not UTF-8 text", step, what);
}

std::optional<std::string> attribute(SecretItem* item, const char* name) {
  HashTablePtr attributes(secret_item_get_attributes(item));
  const auto* value = static_cast<const char*>(g_hash_table_lookup(attributes.get(), name));
  if (!value) return std::nullopt;
  return std::string(value);
}

xstd::Result<ItemList> search(const Ticket& call, ::SecretService* service, std::string_view step,
                              const std::string& server, SecretSearchFlags flags) {
  HashTablePtr query(secret_attributes_build(search_schema(), "server", server.c_str(), nullptr));
  GList* found = nullptr;
  XTRY(call.wait(step, [&](GCancellable* cancellable, GError** error) {
    found = secret_service_search_sync(service, search_schema(), query.get(), flags, cancellable, error);
  }));
  return take_items(found);
}

enum class Unlock : bool { No, Yes };

// The items whose server is `server`; with Unlock::Yes the locked ones among
// them are unlocked first, which may prompt the user. One the user declined
// to unlock stays locked.
xstd::Result<ItemList> find(const Ticket& call, ::SecretService* service, std::string_view step,
                            const std::string& server, SecretSearchFlags flags, Unlock unlock) {
  ItemList items = XTRY(search(call, service, step, server, flags));
  std::vector<std::string> locked;
  for (const auto& item : items) {
    if (secret_item_get_locked(item.get())) locked.emplace_back(g_dbus_proxy_get_object_path(G_DBUS_PROXY(item.get())));
  }
  if (unlock == Unlock::No || locked.empty()) return items;
  XTRY(call.unlock(step, service, locked));
  // Found again: an unlocked item still shows the attributes it showed while
  // locked (only hashed ones for a keyring loaded locked), and its secret is
  // loaded only now.
  return search(call, service, step, server, flags);
}

// The default collection, unlocked, for a new item: created where there is
// none and unlocked where it is locked, each through our own prompt. Storing
// by the alias instead would have libsecret create or unlock it, prompting
// out of reach of the bound.
xstd::Result<GObjectPtr<SecretCollection>> default_collection(const Ticket& call, ::SecretService* service) {
  const auto by_alias = [&]() -> xstd::Result<GObjectPtr<SecretCollection>> {
    GObjectPtr<SecretCollection> collection;
    XTRY(call.wait(kCreating, [&](GCancellable* cancellable, GError** error) {
      collection.reset(secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE,
                                                        cancellable, error));
    }));
    return collection;
  };
  GObjectPtr<SecretCollection> collection = XTRY(by_alias());
  if (!collection) {
    XLOG_TRACE("write_credentials, creating the default collection");
    const std::string created = XTRY(call.create_default_collection(kCreating, service));
    // Created under the alias, where it is found now.
    if (!created.empty()) collection = XTRY(by_alias());
    if (!collection) return xstd::fail("{}the keyring has no default collection", kCreating);
    return collection;
  }
  if (!secret_collection_get_locked(collection.get())) return collection;
  const std::string path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection.get()));
  const std::vector<std::string> unlocked = XTRY(call.unlock(kCreating, service, {path}));
  if (std::ranges::find(unlocked, path) == unlocked.end()) {
    return xstd::fail("{}the keyring is locked", kCreating);
  }
  return collection;
}

SecretValuePtr secret_of(const std::vector<std::uint8_t>& password) {
  static constexpr char kEmpty[] = "";
  const char* bytes = password.empty() ? kEmpty : reinterpret_cast<const char*>(password.data());
  return SecretValuePtr(secret_value_new(bytes, static_cast<gssize>(password.size()), "application/octet-stream"));
}

xstd::Result<void> write(const Ticket& call, const std::string& server, const std::string& account,
                         const std::vector<std::uint8_t>& password) {
  XTRY(check_text(kUpdating, "URL", server));
  XTRY(check_text(kUpdating, "user name", account));
  const auto service = XTRY(call.connect(kUpdating));
  const ItemList items = XTRY(find(call, service.get(), kUpdating, server, SECRET_SEARCH_ALL, Unlock::Yes));
  const SecretValuePtr secret = secret_of(password);
  HashTablePtr attributes(secret_attributes_build(item_schema(), "server", server.c_str(), "account", account.c_str(),
                                                  nullptr));
  if (items.empty()) {
    XLOG_TRACE("write_credentials, creating");
    const auto collection = XTRY(default_collection(call, service.get()));
    // Into the collection found, not by the alias: a collection gone or locked
    // again meanwhile fails the call instead of being prompted for.
    return call.wait(kCreating, [&](GCancellable* cancellable, GError** error) {
      const GObjectPtr<SecretItem> created(secret_item_create_sync(collection.get(), item_schema(), attributes.get(),
                                                                   server.c_str(), secret.get(),
                                                                   SECRET_ITEM_CREATE_NONE, cancellable, error));
    });
  }
  XLOG_TRACE("write_credentials, updating, items={}", items.size());
  for (const auto& item : items) {
    XTRY(call.wait(kUpdating, [&](GCancellable* cancellable, GError** error) {
      secret_item_set_secret_sync(item.get(), secret.get(), cancellable, error);
    }));
    if (attribute(item.get(), "account") == account) continue;
    XTRY(call.wait(kUpdating, [&](GCancellable* cancellable, GError** error) {
      secret_item_set_attributes_sync(item.get(), item_schema(), attributes.get(), cancellable, error);
    }));
  }
  return {};
}

xstd::Result<std::optional<Credentials>> read(const Ticket& call, const std::string& server) {
  XTRY(check_text(kReading, "URL", server));
  const auto service = XTRY(call.connect(kReading));
  const ItemList items = XTRY(find(call, service.get(), kReading, server, SECRET_SEARCH_LOAD_SECRETS, Unlock::Yes));
  if (items.empty()) {
    XLOG_TRACE("read_credentials, found=false");
    return std::nullopt;
  }
  // Still locked after the search asked to unlock it: the user declined, or
  // nothing could ask them. The key may well be there.
  if (secret_item_get_locked(items.front().get())) {
    XLOG_TRACE("read_credentials, locked");
    return std::unexpected(zuda::platform::credentials_locked());
  }
  SecretItem* item = items.front().get();
  auto account = attribute(item, "account");
  if (!account) return xstd::fail("account was missing from keychain item");
  const SecretValuePtr secret(secret_item_get_secret(item));
  if (!secret) return xstd::fail("password was missing from keychain item");
  gsize length = 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(secret_value_get(secret.get(), &length));
  XLOG_TRACE("read_credentials, found=true");
  return Credentials{std::move(*account), std::vector<std::uint8_t>(bytes, bytes + length)};
}

xstd::Result<void> remove(const Ticket& call, const std::string& server) {
  XTRY(check_text(kDeleting, "URL", server));
  const auto service = XTRY(call.connect(kDeleting));
  const ItemList items = XTRY(find(call, service.get(), kDeleting, server, SECRET_SEARCH_ALL, Unlock::Yes));
  XLOG_TRACE("delete_credentials, items={}", items.size());
  if (items.empty()) return std::unexpected(zuda::platform::credentials_not_found());
  for (const auto& item : items) {
    XTRY(call.wait(kDeleting, [&](GCancellable* cancellable, GError** error) {
      secret_item_delete_sync(item.get(), cancellable, error);
    }));
  }
  return {};
}

}  // namespace

SecretService::SecretService(SecretServiceBounds bounds)
    : reach_(std::make_shared<detail::Reach>(bounds)), calls_(std::make_unique<detail::CallThread>("secret-service")) {}

SecretService::~SecretService() { reach_->stop_prompts(); }

zuda::future::Task<xstd::Result<void>> SecretService::write_credentials(std::string url, std::string username,
                                                                        std::vector<std::uint8_t> password) {
  return calls_->call<xstd::Result<void>>(
      [call = reach_->ticket(), url = std::move(url), username = std::move(username), password = std::move(password)] {
        return write(call, url, username, password);
      });
}

zuda::future::Task<xstd::Result<std::optional<Credentials>>> SecretService::read_credentials(std::string url) {
  return calls_->call<xstd::Result<std::optional<Credentials>>>([call = reach_->ticket(), url = std::move(url)] {
    return read(call, url);
  });
}

zuda::future::Task<xstd::Result<void>> SecretService::delete_credentials(std::string url) {
  return calls_->call<xstd::Result<void>>([call = reach_->ticket(), url = std::move(url)] {
    return remove(call, url);
  });
}

}  // namespace zuda_secret
