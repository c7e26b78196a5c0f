#pragma once

// The stored form of message content: one JSON value per message, kept in
// the database.
//
//   Text form   a JSON string                         "Hello"
//   Parts form  an array of one object per part, the variant under "type":
//     [{"type":"text","text":"Look"},
//      {"type":"file","path":"/…/files/1b4e….png","name":null,"file_type":"PNG"},
//      {"type":"link","url":"https://…","content":"…"}]
//
// Writing is compact, keys in the order shown, "name" always present (null
// when there is none). Only text, file and link parts can be stored: a
// content holding a RemoteFile, Base64File or BytesFile part is refused whole
// with "the enum variant Part::RemoteFile cannot be serialized" (and so on),
// so such parts become files before a reply is stored.
//
// Reading takes "type" from anywhere in the object, skips keys a part does
// not know and accepts each part's array form too. Whatever is wrong with a
// stored value, the error is exactly kContentMismatch.

#include <string>
#include <string_view>

#include "ai/api/content.h"
#include "xstd/error.h"

namespace ai::api {

inline constexpr std::string_view kContentMismatch = "data did not match any variant of untagged enum Content";

xstd::Result<std::string> content_to_json(const Content& content);
xstd::Result<Content> content_from_json(std::string_view json);

}  // namespace ai::api
