#pragma once

// Writing attachments and generated files. The caller passes a path without
// an extension (the files folder and a fresh UUID); the writer detects the
// content's format and adds the extension that goes with it:
//
//   format           extension  FileType
//   PNG              png        Png
//   JPEG             jpg        Jpg
//   PDF              pdf        Pdf
//   WAV              wav        Wav
//   anything else    txt        Txt   when all of it is valid UTF-8 (no bytes too)
//
// Other content is refused with `Unsupported file format: "gif"` (the
// detected format's extension; "bin" when no signature matches) and nothing
// is written.
//
//   auto written = co_await xfile::write_bytes_file(std::move(bytes), files_dir / uuid);
//   if (!written) ...;
//   record(written->path, written->file_type);
//
// A file is written whole or not at all: the bytes go to a temporary file
// (mode 0600) in the same folder, which is then renamed into place, replacing
// a file of that name. The writers are futures for the async runtime; the
// file work runs on its blocking threads, and when that work cannot run (the
// runtime shut down, or none is current) the error is "background task
// failed". They keep no state.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "http_client/async_body.h"
#include "http_client/http_client.h"
#include "xfile/file_type.h"
#include "xstd/error.h"
#include "xstd/shared_string.h"
#include "zuda/future/future.h"

namespace xfile {

// Remote files, and files a provider's reply holds (a generated image,
// speech), are refused beyond this size.
inline constexpr std::size_t kRemoteFileLimit = 50 * 1024 * 1024;

struct WrittenFile {
  // The path as written, with its extension.
  std::filesystem::path path;
  FileType file_type = FileType::Unknown;

  friend bool operator==(const WrittenFile&, const WrittenFile&) = default;
};

using WriteFuture = zuda::future::Future<xstd::Result<WrittenFile>>;

WriteFuture write_bytes_file(std::string bytes, std::filesystem::path path);

// Decodes standard Base64 (padding required) first; a decoding error writes nothing.
WriteFuture write_base64_file(xstd::SharedString base64, std::filesystem::path path);

// Downloads `url` (http or https only) through `client`. Redirects are
// followed, but never from https to anything else; a status outside 200-299
// fails with its status line ("404 Not Found") and a body beyond
// kRemoteFileLimit fails too, writing nothing either way.
WriteFuture write_remote_file(xstd::SharedString url, std::filesystem::path path,
                              std::shared_ptr<http_client::HttpClient> client);

// Reads the body to its end first; a body beyond kRemoteFileLimit fails
// ("the file in the reply is larger than 50 MiB") and writes nothing.
WriteFuture write_async_body_file_type(http_client::AsyncBody body, std::filesystem::path path);

// Reads the body to its end (up to kRemoteFileLimit, as above) and writes it
// at exactly `path`: no detection, no extension.
zuda::future::Future<xstd::Result<void>> write_async_body_file(http_client::AsyncBody body,
                                                              std::filesystem::path path);

// Attachments are refused beyond this size: the most the providers take of
// an image sent inline, and text of that size is beyond any model's context.
inline constexpr std::uintmax_t kAttachmentLimit = 20 * 1024 * 1024;

// Copies the file the user attached at `source` like write_bytes_file: the
// copy's extension follows its content, not the source's name. The source is
// opened once and read through that descriptor into the copy, a piece at a
// time (never held whole). It must be a regular file by then: anything put in
// its place since it was attached (a FIFO, a link to a device) is refused
// unread with `"notes.txt" is not a regular file`, and a file beyond
// kAttachmentLimit with `"notes.txt" is larger than 20 MiB, the limit for an
// attachment` (the source's file name). Nothing is written on failure.
WriteFuture copy_file(std::filesystem::path source, std::filesystem::path destination);

}  // namespace xfile
