#pragma once

// A "multipart/form-data" body built from named parts, for uploads such as
// an image edit (a prompt and one or more images):
//
//   auto body = FormData(boundary)
//                   .field("prompt", prompt)
//                   .part(FormPart("image", png).filename("0.png").content_type("image/png"))
//                   .into_body();
//   // the request carries "Content-Type: multipart/form-data; boundary=" + boundary
//
// The caller picks the boundary (a fresh random UUID) and sets the request's
// Content-Type itself. Nothing is escaped or checked: names, file names and
// data go out as given, and the boundary is trusted not to occur in the data.
//
// On the wire, CRLF being "\r\n", each part is
//   "--" boundary CRLF
//   "Content-Disposition: form-data; name=\"" name "\""  ["; filename=\"" filename "\""]  CRLF
//   ["Content-Type: " content type CRLF]
//   CRLF  data  CRLF
// and the body ends with "--" boundary "--" CRLF.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_client/async_body.h"

namespace http_client {

class FormPart {
 public:
  // A part holding `data`, with content type "text/plain;charset=UTF-8" and
  // no file name.
  FormPart(std::string_view name, std::string data);

  // Sets or replaces the file name.
  FormPart filename(std::string_view filename) &&;
  // Sets or replaces the content type.
  FormPart content_type(std::string_view content_type) &&;

  // The part as it goes on the wire.
  std::string into_bytes(std::string_view boundary) &&;

 private:
  std::string name_;
  std::string data_;
  std::optional<std::string> filename_;
  std::optional<std::string> content_type_;
};

class FormData {
 public:
  explicit FormData(std::string boundary) : boundary_(std::move(boundary)) {}

  // Adds a text part holding `value`'s bytes, with the default content type.
  FormData field(std::string_view name, std::string value) &&;
  // Adds a prepared part after the others.
  FormData part(FormPart part) &&;

  // The whole encoded body as one Buffer, read position 0.
  AsyncBody into_body() &&;

 private:
  std::string boundary_;
  std::vector<FormPart> parts_;
};

}  // namespace http_client
