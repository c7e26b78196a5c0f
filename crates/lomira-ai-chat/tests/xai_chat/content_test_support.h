#pragma once

// What the tests of the user content and of a reply's generated files share:
// an HTTP client for the application's runtime, sample file contents, and a
// summary of a content that leaves out the random part of file names.

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "ai/api/content.h"
#include "http_client/ip_address.h"
#include "http_client/testing/test_server.h"
#include "stream_http_client/stream_http_client.h"
#include "xstd/shared_string.h"

namespace lomira_ai_chat::tests {

inline std::shared_ptr<http_client::HttpClient> new_http_client() {
  return std::make_shared<stream_http_client::StreamHttpClient>(
      stream_http_client::StreamHttpClient::new_from_timeout(std::chrono::seconds(30)));
}

inline http_client::SocketAddress address_of(const http_client::testing::TestServer& server) {
  return http_client::SocketAddress{*http_client::IpAddress::parse(server.host()),
                                    static_cast<std::uint16_t>(server.port())};
}

// Bytes that open like a file of the format.
inline const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "png body \xF0\x01";
inline const std::string kJpeg = "\xFF\xD8\xFF\xE0jpeg body \xF0\x01";
inline const std::string kGif = "GIF89a gif body \xF0\x01";
inline const std::string kPdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\npdf body";
inline const std::string kHtml = "<!doctype html><title>Page</title><p>Hello</p>";
// "Grüße" in ISO 8859-1.
inline const std::string kLatin1 = "Gr\xFC\xDF"
                                   "e";

inline std::filesystem::path put_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file's folder and extension must be checked apart: its stem is random.
inline bool is_uuid_name(const std::filesystem::path& path) {
  const std::string stem = path.stem();
  if (stem.size() != 36) return false;
  for (std::size_t i = 0; i < stem.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash != (stem[i] == '-')) return false;
    if (!dash && !std::isxdigit(static_cast<unsigned char>(stem[i]))) return false;
    if (std::isupper(static_cast<unsigned char>(stem[i]))) return false;
  }
  return true;
}

// One line per part: "text: …", "link <url>: <content>", "file .<ext> <Type> <name or ->";
// a text content is the one line "plain: …".
inline std::vector<std::string> summary(const ai::api::Content& content) {
  if (const auto* text = std::get_if<xstd::SharedString>(&content.form())) return {"plain: " + std::string(*text)};
  std::vector<std::string> lines;
  for (const auto& part : std::get<ai::api::Content::Parts>(content.form())) {
    if (const auto* text = std::get_if<ai::api::Text>(&part)) {
      lines.push_back("text: " + std::string(text->text));
    } else if (const auto* link = std::get_if<ai::api::Link>(&part)) {
      lines.push_back(fmt::format("link {}: {}", link->url.view(), link->content.view()));
    } else if (const auto* file = std::get_if<ai::api::File>(&part)) {
      const std::filesystem::path path(file->path.view());
      lines.push_back(fmt::format("file {} {:?} {}", path.extension().string(), file->file_type,
                                  file->name ? file->name->view() : "-"));
    } else {
      lines.push_back("transient part");
    }
  }
  return lines;
}

}  // namespace lomira_ai_chat::tests
