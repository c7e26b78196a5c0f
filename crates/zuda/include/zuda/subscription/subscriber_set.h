#pragma once

// SubscriberSet<Key, Callback>: the container behind every observer and
// listener set. It keys callbacks by emitter, returns a Subscription guard per
// registration, calls one emitter's callbacks in registration order, and
// tolerates callbacks that register, unsubscribe or fire sets while it calls
// them.
//
// Rules:
// - insert() gives each registration an id from one counter per set, so ids
//   grow across emitters and the ascending order is the calling order. A new
//   subscriber is inactive until its Activation runs; the registering code
//   decides when (at once, or through a deferred effect).
// - retain(key, f) is one calling pass: it takes the emitter's subscribers out,
//   calls f on each active one with no borrow held, and drops those for which
//   f returns false. Subscribers registered during the pass are not called in
//   it; they join the list when it ends. A pass started for an emitter whose
//   pass is already running calls nothing.
// - A subscriber whose Subscription is destroyed, or whose emitter is removed,
//   is never called again, even later in a pass that is running at that
//   moment; it leaves the set when that pass ends.
// - remove(key) takes every subscriber of an emitter out and hands the active
//   callbacks to the caller.
// - Stored callbacks are destroyed with no borrow of the set held, so their
//   destructors may use the set.
//
// The owner keeps the set; each Subscription shares the set's state, which
// lives until the owner and every subscription have let go of it. Main thread
// only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "zuda/subscription/subscription.h"
#include "zuda/util/borrow_cell.h"

namespace zuda::subscription {

// Only Active subscribers are called. Shared by a subscriber's entry, its
// Subscription and its Activation.
enum class SubscriberStatus : std::uint8_t { Inactive, Active, Dropped };

// Makes its subscriber active, unless the subscriber has left the set.
class Activation {
 public:
  explicit Activation(std::shared_ptr<SubscriberStatus> status) : status_(std::move(status)) {}

  void operator()() {
    if (status_ && *status_ == SubscriberStatus::Inactive) *status_ = SubscriberStatus::Active;
    status_.reset();
  }

 private:
  std::shared_ptr<SubscriberStatus> status_;
};

template <typename Key, typename Callback>
class SubscriberSet {
 public:
  SubscriberSet() : state_(std::make_shared<util::BorrowCell<State>>()) {}
  SubscriberSet(const SubscriberSet&) = delete;
  SubscriberSet& operator=(const SubscriberSet&) = delete;

  std::pair<Subscription, Activation> insert(Key key, Callback callback) {
    auto status = std::make_shared<SubscriberStatus>(SubscriberStatus::Inactive);
    std::uint64_t id;
    {
      auto state = state_->borrow_mut();
      id = state->next_subscriber_id++;
      state->emitters[key].subscribers.push_back(Subscriber{id, status, std::move(callback)});
    }
    Subscription subscription([cell = state_, key = std::move(key), id, status] {
      unsubscribe(*cell, key, id, *status);
    });
    return {std::move(subscription), Activation(std::move(status))};
  }

  // One calling pass over `key`'s subscribers: `f(Callback&)` returns whether
  // the subscriber stays.
  template <typename F>
  void retain(const Key& key, F&& f) {
    const auto cell = state_;  // the state outlives the pass whatever the callbacks do
    Subscribers taken;
    Emitter* emitter;
    {
      auto state = cell->borrow_mut();
      const auto it = state->emitters.find(key);
      if (it == state->emitters.end() || it->second.pass != nullptr) return;
      // The entry stays while its pass runs (unsubscribe and remove keep it),
      // and map elements do not move, so the pointer holds until the end.
      emitter = &it->second;
      taken = std::exchange(emitter->subscribers, {});
      emitter->pass = &taken;
    }
    for (Subscriber& subscriber : taken) {
      if (*subscriber.status != SubscriberStatus::Active) continue;
      if (!f(subscriber.callback)) *subscriber.status = SubscriberStatus::Dropped;
    }
    Subscribers gone;
    {
      auto state = cell->borrow_mut();
      emitter->pass = nullptr;
      // Registrations made during the pass have larger ids: appending keeps the order.
      for (Subscriber& added : emitter->subscribers) taken.push_back(std::move(added));
      std::size_t kept = 0;
      for (Subscriber& subscriber : taken) {
        if (*subscriber.status == SubscriberStatus::Dropped) {
          gone.push_back(std::move(subscriber));
        } else {
          if (&taken[kept] != &subscriber) taken[kept] = std::move(subscriber);
          ++kept;
        }
      }
      taken.erase(taken.begin() + static_cast<std::ptrdiff_t>(kept), taken.end());
      if (taken.empty()) {
        state->emitters.erase(key);
      } else {
        emitter->subscribers = std::move(taken);
      }
    }
  }

  // Takes every subscriber of `key` out of the set; the active ones' callbacks
  // are returned in registration order, inactive ones are destroyed.
  std::vector<Callback> remove(const Key& key) {
    Subscribers removed;
    {
      auto state = state_->borrow_mut();
      const auto it = state->emitters.find(key);
      if (it == state->emitters.end()) return {};
      removed = std::exchange(it->second.subscribers, {});
      if (Subscribers* pass = it->second.pass) {
        // The running pass calls none of its subscribers any more and lets
        // them go when it ends.
        for (Subscriber& subscriber : *pass) *subscriber.status = SubscriberStatus::Dropped;
      } else {
        state->emitters.erase(it);
      }
    }
    std::vector<Callback> callbacks;
    for (Subscriber& subscriber : removed) {
      const bool active = *subscriber.status == SubscriberStatus::Active;
      *subscriber.status = SubscriberStatus::Dropped;
      if (active) callbacks.push_back(std::move(subscriber.callback));
    }
    return callbacks;
  }

  // Number of emitters with subscribers (or with a pass running).
  std::size_t len() const { return state_->borrow()->emitters.size(); }

  // Ids of `key`'s subscribers that are still in the set, in calling order.
  std::vector<std::uint64_t> subscriber_ids(const Key& key) const {
    auto state = state_->borrow();
    std::vector<std::uint64_t> ids;
    const auto it = state->emitters.find(key);
    if (it == state->emitters.end()) return ids;
    const auto collect = [&ids](const Subscribers& subscribers) {
      for (const Subscriber& subscriber : subscribers) {
        if (*subscriber.status != SubscriberStatus::Dropped) ids.push_back(subscriber.id);
      }
    };
    if (it->second.pass != nullptr) collect(*it->second.pass);
    collect(it->second.subscribers);
    return ids;
  }

 private:
  struct Subscriber {
    std::uint64_t id;
    std::shared_ptr<SubscriberStatus> status;
    Callback callback;
  };
  using Subscribers = std::vector<Subscriber>;

  struct Emitter {
    // Ascending ids. During a pass: only those registered since it began.
    Subscribers subscribers;
    // The list a running pass has taken out, or null.
    Subscribers* pass = nullptr;
  };

  struct State {
    std::unordered_map<Key, Emitter> emitters;
    std::uint64_t next_subscriber_id = 0;
  };

  static void unsubscribe(util::BorrowCell<State>& cell, const Key& key, std::uint64_t id,
                          SubscriberStatus& status) {
    status = SubscriberStatus::Dropped;  // a running pass skips it and lets it go
    std::optional<Subscriber> gone;
    {
      auto state = cell.borrow_mut();
      const auto it = state->emitters.find(key);
      if (it == state->emitters.end()) return;
      Subscribers& subscribers = it->second.subscribers;
      const auto found = std::lower_bound(subscribers.begin(), subscribers.end(), id,
                                          [](const Subscriber& subscriber, std::uint64_t wanted) {
                                            return subscriber.id < wanted;
                                          });
      if (found != subscribers.end() && found->id == id) {
        gone.emplace(std::move(*found));
        subscribers.erase(found);
      }
      if (subscribers.empty() && it->second.pass == nullptr) state->emitters.erase(it);
    }
    // `gone` is destroyed here, with no borrow held.
  }

  std::shared_ptr<util::BorrowCell<State>> state_;
};

}  // namespace zuda::subscription
