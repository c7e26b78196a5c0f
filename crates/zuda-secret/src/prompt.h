#pragma once

#include <libsecret/secret.h>

#include <chrono>
#include <string>
#include <vector>

namespace zuda_secret::detail {

// The Secret Service calls that may answer with a prompt, made over D-Bus
// ourselves together with the prompt's own Prompt and Dismiss calls. Each
// shows the service's prompt where the service asks for one and waits for
// the user's answer. Each fails, setting `error`, when a call fails or
// `cancellable` is cancelled, which dismisses a prompt being shown; a
// dismissal waits no longer than `dismiss_bound` for its reply.
//
// Ours rather than libsecret's: a cancelled libsecret prompt never ends its
// call (its dismissal finishes the task with no error), which would hold the
// calling thread for good.

// Unlocks the objects at `paths` (items or collections) and returns the
// paths now unlocked: the others stayed locked (the user declined).
std::vector<std::string> unlock(::SecretService* service, const std::vector<std::string>& paths,
                                GCancellable* cancellable, GError** error, std::chrono::milliseconds dismiss_bound);

// Creates a collection labelled `label` under `alias` and returns its path:
// empty when the user declined (the service asks for the new collection's
// password).
std::string create_collection(::SecretService* service, const char* label, const char* alias,
                              GCancellable* cancellable, GError** error, std::chrono::milliseconds dismiss_bound);

}  // namespace zuda_secret::detail
