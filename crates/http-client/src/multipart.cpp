/*
 * Serialises form fields and files into one multipart/form-data body held in memory. Each part
 * writes its own opening boundary line, headers and data; the form joins the parts in the order
 * added and writes the closing boundary. Setters and conversions consume the object they are
 * called on, so calls are chained on temporaries or moved values.
 */
#include "http_client/multipart.h"

#include <utility>

namespace http_client {

namespace {
constexpr std::string_view kCrlf = "\r\n";
}  // namespace

FormPart::FormPart(std::string_view name, std::string data)
    : name_(name), data_(std::move(data)), content_type_("text/plain;charset=UTF-8") {}

FormPart FormPart::filename(std::string_view filename) && {
  filename_ = std::string(filename);
  return std::move(*this);
}

FormPart FormPart::content_type(std::string_view content_type) && {
  content_type_ = std::string(content_type);
  return std::move(*this);
}

std::string FormPart::into_bytes(std::string_view boundary) && {
  std::string bytes;
  // The fixed text and default content type take 89 bytes, within the 128; a file name is not
  // counted, and a longer part merely regrows the string.
  bytes.reserve(boundary.size() + name_.size() + data_.size() + 128);
  bytes.append("--").append(boundary).append(kCrlf);
  bytes.append("Content-Disposition: form-data; name=\"").append(name_).append("\"");
  if (filename_) bytes.append("; filename=\"").append(*filename_).append("\"");
  bytes.append(kCrlf);
  if (content_type_) bytes.append("Content-Type: ").append(*content_type_).append(kCrlf);
  // This empty line ends the part's headers and must be written even when there is no content
  // type.
  bytes.append(kCrlf);
  bytes.append(data_);
  bytes.append(kCrlf);
  return bytes;
}

FormData FormData::field(std::string_view name, std::string value) && {
  parts_.emplace_back(name, std::move(value));
  return std::move(*this);
}

FormData FormData::part(FormPart part) && {
  parts_.push_back(std::move(part));
  return std::move(*this);
}

AsyncBody FormData::into_body() && {
  std::string bytes;
  for (FormPart& part : parts_) bytes.append(std::move(part).into_bytes(boundary_));
  // The trailing dashes mark the end of the form; with boundary X and no parts the body is just
  // --X-- and a line break.
  bytes.append("--").append(boundary_).append("--").append(kCrlf);
  return AsyncBody(Bytes(std::move(bytes)));
}

}  // namespace http_client
