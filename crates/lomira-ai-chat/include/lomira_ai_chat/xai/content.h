#pragma once

// Stored message content turned into the content a model receives: files
// attached to a message become text or inline images, fetched pages become
// Markdown.
//
//   // on a blocking thread of the runtime (xruntime::Handle::spawn_blocking)
//   ai::api::Content sent = content_from_conversation_content(stored, files_dir);
//
// What each stored part becomes:
//   Text        itself
//   Link        "Link url: <url>\n\nLink content: " and the page as Markdown
//   File        decided by the file's bytes, not by its stored type:
//               PNG or JPEG   a Base64File of all the bytes (padded Base64)
//               PDF           "File name: <name>:\n\nFile content: <its text>"
//               UTF-8 text    the same form with the file's text
//               anything else nothing
//   RemoteFile, Base64File, BytesFile   nothing (they are never stored)
// A text content stays one text; a list stays a list, even an empty one.
//
// Rules:
// - Reads files and parses pages: it runs on a blocking thread of the
//   runtime, and builds with assertions stop the program when it is called
//   anywhere else (the main thread above all).
// - A stored path is outside input (the database can be edited): only a
//   regular file whose canonical path lies inside `files_dir` is read, links
//   resolved first. Any other path, and a file that cannot be read,
//   converts to nothing with the warning
//   "Check file name=<name> in files data, it should be available".
// - Nothing fails: what cannot be converted is left out.

#include <filesystem>

#include "ai/api/content.h"

namespace lomira_ai_chat::xai {

ai::api::Content content_from_conversation_content(const ai::api::Content& content,
                                                   const std::filesystem::path& files_dir);

}  // namespace lomira_ai_chat::xai
