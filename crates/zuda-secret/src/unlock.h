#pragma once

#include <libsecret/secret.h>

#include <chrono>
#include <string>
#include <vector>

namespace zuda_secret::detail {

// Unlocks the objects at `paths` (items or collections) over the Secret
// Service's own Unlock and Prompt calls, showing the service's prompt where
// it asks for one, and returns the paths now unlocked: the others stayed
// locked (the user declined). Fails, setting `error`, when a call fails or
// `cancellable` is cancelled, which dismisses a prompt being shown; a
// dismissal waits no longer than `dismiss_bound` for its reply.
//
// Ours rather than libsecret's: a cancelled libsecret prompt never ends its
// call (its dismissal finishes the task with no error), which would hold the
// calling thread for good.
std::vector<std::string> unlock(::SecretService* service, const std::vector<std::string>& paths,
                                GCancellable* cancellable, GError** error, std::chrono::milliseconds dismiss_bound);

}  // namespace zuda_secret::detail
