/*
 * Makes the inputs of the update tests and reads back what an update left behind. A list of Member
 * values becomes a gzip-compressed tar file through write_tar_gz, read_file turns that into bytes
 * a test server can send, and sha256_hex and TestKeyPair produce the digest and signature that go
 * with those bytes. make_installation writes the older release that such an archive replaces, with
 * different program bytes, so a test can tell from the program which of the two is in place.
 */
#pragma once

// Release archives written the way a release is packed, installations to
// update, and the files' contents.

#include <archive.h>
#include <archive_entry.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "xstd/base64.h"
#include "xupdate/install.h"

namespace xupdate::tests {

namespace fs = std::filesystem;

// Bytes that open like an ELF program.
inline const std::string kOldProgram = "\x7f" "ELF old program";
// The literal is split because a hex escape takes in all hex digits that follow it, and the E of
// ELF is one.
inline const std::string kNewProgram = "\x7f" "ELF new program";

// One archive entry. Beside files and folders it can describe links, pipes and a false size, which
// the lists from release_members don't contain.
struct Member {
  enum class Kind { File, Folder, Symlink, Hardlink, Fifo };
  std::string name;
  Kind kind = Kind::File;
  std::string content;  // a file's bytes, a link's target
  int mode = 0644;
  // At -1 the header takes content.size(). Zero or more replaces it, so a file with 3 bytes of
  // content can be announced as 10.
  std::int64_t declared_size = -1;  // a file's size in its header, when not its content's
};

inline Member file(std::string name, std::string content, int mode = 0644) {
  return {std::move(name), Member::Kind::File, std::move(content), mode};
}
inline Member folder(std::string name) { return {std::move(name), Member::Kind::Folder, "", 0755}; }
inline Member symlink(std::string name, std::string target) {
  return {std::move(name), Member::Kind::Symlink, std::move(target), 0777};
}
inline Member hardlink(std::string name, std::string target) {
  return {std::move(name), Member::Kind::Hardlink, std::move(target), 0644};
}
inline Member fifo(std::string name) { return {std::move(name), Member::Kind::Fifo, "", 0644}; }

// The members of a release of `version` for an installation named `name`.
inline std::vector<Member> release_members(const std::string& version, const std::string& name = "lomira") {
  // Folders come before what lies in them. The marker holds the version and a newline, the same
  // form make_installation writes.
  return {folder(name), file(name + "/" + std::string(kExecutableName), kNewProgram, 0755),
          file(name + "/" + std::string(kReleaseMarker), version + "\n"), folder(name + "/share"),
          file(name + "/share/notes.txt", "new notes")};
}

// Filter and format must be chosen before the archive is opened. Entries are written in the order
// given, and names are neither checked nor made unique.
inline void write_tar_gz(const fs::path& path, const std::vector<Member>& members) {
  archive* writer = archive_write_new();
  archive_write_add_filter_gzip(writer);
  archive_write_set_format_pax_restricted(writer);
  archive_write_open_filename(writer, path.c_str());
  for (const Member& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_perm(entry, member.mode);
    switch (member.kind) {
      case Member::Kind::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_size(entry, member.declared_size >= 0 ? member.declared_size
                                                                : static_cast<std::int64_t>(member.content.size()));
        break;
      case Member::Kind::Folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
      case Member::Kind::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, member.content.c_str());
        break;
      case Member::Kind::Hardlink:
        // A hard link has no file type of its own: it is a regular-file entry with a link target,
        // and no data follows its header.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, member.content.c_str());
        break;
      case Member::Kind::Fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
    }
    archive_write_header(writer, entry);
    if (member.kind == Member::Kind::File && !member.content.empty()) {
      archive_write_data(writer, member.content.data(), member.content.size());
    }
    archive_entry_free(entry);
  }
  // Closing writes the end of the tar and gzip streams; until then the file can't be read back
  // whole.
  archive_write_close(writer);
  archive_write_free(writer);
}

// A file that can't be opened reads as an empty string, so a comparison with expected contents
// fails rather than throws.
inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void put_file(const fs::path& path, const std::string& bytes, fs::perms perms = fs::perms(0644)) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before its mode is set. Setting the mode afterwards also makes it independent of the umask.
  std::ofstream(path, std::ios::binary) << bytes;
  fs::permissions(path, perms);
}

// The names in `folder`, sorted.
inline std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::ranges::sort(names);
  return names;
}

// An installation of release 1.0.0 at `app_path`.
inline void make_installation(const fs::path& app_path) {
  fs::create_directories(app_path);
  put_file(app_path / kExecutableName, kOldProgram, fs::perms(0755));
  put_file(app_path / kReleaseMarker, "1.0.0\n");
  // No archive from release_members has this file, so its absence after an update shows that the
  // folder was replaced, not written over.
  put_file(app_path / "old-only.txt", "old");
}

inline std::array<unsigned char, 32> sha256_of(const std::string& bytes) {
  std::array<unsigned char, 32> digest{};
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), nullptr, EVP_sha256(), nullptr);
  return digest;
}

inline std::string sha256_hex(const std::string& bytes) {
  std::string text;
  // Two digits per byte keep leading zeros: 0x0a gives "0a", and the whole text is 64 characters
  // long.
  for (const unsigned char byte : sha256_of(bytes)) text += fmt::format("{:02x}", byte);
  return text;
}

// An Ed25519 key pair made for one test, in the place of the release key.
class TestKeyPair {
 public:
  // Each object has a fresh key, so one pair's signature doesn't verify with another pair's public
  // key.
  TestKeyPair() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {}

  // PEM texts, as openssl writes them.
  std::string public_pem() const {
    return pem([&](BIO* bio) { return PEM_write_bio_PUBKEY(bio, key_.get()); });
  }
  std::string private_pem() const {
    return pem([&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key_.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  }

  // The signature of `archive` a release record carries: Ed25519 over its
  // SHA-256 digest, in Base64.
  std::string sign_archive(const std::string& archive) const {
    const auto digest = sha256_of(archive);
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::array<unsigned char, 64> signature{};
    std::size_t size = signature.size();
    // Ed25519 takes no separate digest, hence the null digest type. The message it signs is the
    // 32-byte SHA-256 value, passed in a single call.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
    EVP_DigestSign(context.get(), signature.data(), &size, digest.data(), digest.size());
    return xstd::base64::encode(std::span<const std::uint8_t>(signature.data(), size));
  }

 private:
  // `write` fills a memory BIO. `data` points into that BIO's own buffer, so the text is copied
  // into a string before the BIO is freed.
  template <typename Write>
  static std::string pem(Write write) {
    const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    write(bio.get());
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
  }

  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

}  // namespace xupdate::tests
