#pragma once

// Sample contents, and a folder to write them in.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace xfile::tests {

// Bytes that open like a file of the format, followed by some body.
inline const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + "png body \xF0\x01";
inline const std::string kJpeg = "\xFF\xD8\xFF\xE0jpeg body \xF0\x01";
inline const std::string kGif = "GIF89a gif body \xF0\x01";
inline const std::string kPdf = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\npdf body";
inline const std::string kWav = std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + "wav body \xF0\x01";
inline const std::string kHtml = "<!doctype html><title>Not Found</title>";

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void put_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The names in `folder`, sorted.
inline std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

}  // namespace xfile::tests
