#pragma once

// EditedThread: the thread a settings drawer edits, and where its changes go.
//
//   stored     a Thread with a row. A chosen value (a select, a slider) is
//              written to the row at once; a typed one (the system prompt,
//              the output token limit) when store() is called, at the
//              input's blur and when the drawer closes. Every write is
//              update_thread's, in the thread's write lane, so quick
//              changes reach the row in order and the last one stays.
//   transient  the window's TransientThread. Changes stay in memory; the
//              conversation's first send stores them with the new thread.
//
// The controls change either thread through one callable, handed the
// settings record both kinds of thread hold:
//
//   edited.choose(app, [&](xmodels::TransientThread& settings) { settings.temperature = value; });
//
// Nothing here notifies the thread: the drawer reads it on every draw, and
// the control that changed it redraws the window.
//
// Main thread only. A copy shares the entities.

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "lomira_ai_chat/chat_db/write_lanes.h"
#include "lomira_ai_chat/xmodels/conversation_preview.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "lomira_ai_chat/xmodels/transient_thread.h"
#include "xstd/shared_string.h"
#include "zuda/Forward.h"
#include "zuda/app/app_templates.h"
#include "zuda/entity/entity.h"

namespace lomira_ai_chat::ai_chat::xthread::edit_thread {

class EditedThread {
 public:
  struct Stored {
    zuda::Entity<xmodels::Thread> thread;
    // The open conversation's sidebar entry, which a model choice updates.
    std::optional<zuda::Entity<xmodels::ConversationPreview>> preview;
    chat_db::WriteLanes write_lanes;
  };

  explicit EditedThread(Stored stored) : thread_(std::move(stored)) {}
  explicit EditedThread(zuda::Entity<xmodels::TransientThread> transient) : thread_(std::move(transient)) {}

  // Whether the thread has a row (otherwise it is the window's unsaved one).
  bool is_stored() const { return std::holds_alternative<Stored>(thread_); }

  // The settings as they are now (a stored thread's id and messages left out).
  xmodels::TransientThread settings(const zuda::App& app) const;

  // `change(settings)` on the record, in memory only.
  template <typename F>
  void set(zuda::App& app, F&& change) const {
    std::visit(
        [&](const auto& target) {
          entity_of(target).update(app, [&](auto& record, auto&) { change(settings_in(record)); });
        },
        thread_);
  }

  // A stored thread's row takes every setting of the record; a transient
  // thread has no row.
  void store(zuda::App& app) const;

  // set, then store: a value the user chose.
  template <typename F>
  void choose(zuda::App& app, F&& change) const {
    set(app, std::forward<F>(change));
    store(app);
  }

  // The thread's provider and model. A stored thread's row takes them, and
  // its conversation's sidebar entry, when given, and row its provider.
  void choose_provider_model(xstd::SharedString provider_id, xstd::SharedString model_id, zuda::App& app) const;

 private:
  static const zuda::Entity<xmodels::Thread>& entity_of(const Stored& stored) { return stored.thread; }
  static const zuda::Entity<xmodels::TransientThread>& entity_of(const zuda::Entity<xmodels::TransientThread>& thread) {
    return thread;
  }

  // A stored thread's settings member, or the unsaved thread itself.
  template <typename Record>
  static auto& settings_in(Record& record) {
    if constexpr (std::is_same_v<std::remove_const_t<Record>, xmodels::Thread>) {
      return record.settings;
    } else {
      return record;
    }
  }

  std::variant<Stored, zuda::Entity<xmodels::TransientThread>> thread_;
};

}  // namespace lomira_ai_chat::ai_chat::xthread::edit_thread
