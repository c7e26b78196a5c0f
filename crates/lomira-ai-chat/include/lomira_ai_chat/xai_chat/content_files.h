#pragma once

// Removing the files a message's content names, once the message is gone.
//
// A File part holds the full path of the copy the program stored in
// FILES_DIR. The path comes from the database, which any program can write,
// so a file is removed only when
//   - its folder, with every link in it resolved, is FILES_DIR itself, and
//   - the entry is a regular file or a symbolic link (the link is removed,
//     never what it points to);
// any other path is left alone with a warning naming it. A file already gone
// is no error, nor is one that cannot be removed: neither is reported.
//
// Callers delete the rows first and the files after the deletion succeeded,
// so a failed deletion never leaves rows pointing at removed files.
//
// Run on the async runtime; the removals run one after another on its
// blocking threads. Log target "lomira_ai_chat::xmodels::content::delete_content_files":
// "delete_file=<path>" (debug) before each removal.

#include <vector>

#include "ai/api/content.h"
#include "xstd/shared_string.h"
#include "zuda/future/future.h"

namespace lomira_ai_chat::xai_chat {

// Removes the file of every File part, in order; a text names none.
zuda::future::Future<void> delete_content_files(ai::api::Content content);

// The same for paths taken from File parts already.
zuda::future::Future<void> delete_files(std::vector<xstd::SharedString> paths);

}  // namespace lomira_ai_chat::xai_chat
