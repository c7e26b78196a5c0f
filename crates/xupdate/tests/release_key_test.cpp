/*
 * Tests ReleaseKey with freshly made key pairs, and the signing program against the code that
 * reads its output. The last test runs the whole way: the program signs an archive, parse_release
 * reads the record it prints, and the public key verifies the signature in it, so both sides must
 * agree on the format and on what is signed. That is the archive's raw SHA-256 digest, not the
 * archive and not the digest's hex text.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "support.h"
#include "xdirs/testing/temp_dir.h"
#include "xupdate/release.h"
#include "xupdate/release_key.h"

// POSIX leaves this declaration to the program. run_script passes it on, so the child gets the
// environment of the test.
extern char** environ;

namespace xupdate {
namespace {

using namespace tests;

// What `arguments` wrote to standard output, and whether they exited with 0.
struct ScriptRun {
  std::string output;
  // Stays false when the pipe or the start of the program fails.
  bool succeeded = false;
};

// The first argument must be a path, since posix_spawn does not search PATH. Only standard output
// is caught; what the child writes to standard error goes where the test's own does.
ScriptRun run_script(std::vector<std::string> arguments) {
  int pipe_ends[2];
  // With O_CLOEXEC both pipe ends close in the child when the program starts. The copy that
  // adddup2 makes as standard output does not inherit the flag and stays open.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  std::vector<char*> argv;
  // argv points into these strings, so the loop takes them by reference; pointers into copies
  // would dangle.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  ScriptRun result;
  if (spawned == 0) {
    std::array<char, 4096> buffer;
    // read returns 0 only when no write end is open any more, which is why the parent has closed
    // its own first. Reading comes before waitpid, because a child that fills the pipe would block
    // and never exit.
    for (ssize_t count; (count = ::read(pipe_ends[0], buffer.data(), buffer.size())) > 0;) {
      result.output.append(buffer.data(), static_cast<std::size_t>(count));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal counts as failed, whatever it had printed.
    result.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  ::close(pipe_ends[0]);
  return result;
}

std::vector<unsigned char> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(ReleaseKey, VerifiesOnlyItsOwnSignatureOfTheVeryMessage) {
  const TestKeyPair pair;
  const auto key = ReleaseKey::from_pem(pair.public_pem());
  ASSERT_TRUE(key.has_value()) << key.error().report();
  const auto digest = sha256_of("the archive");
  const auto signature = xstd::base64::decode(pair.sign_archive("the archive")).value();
  EXPECT_TRUE(key->verifies(digest, signature));

  std::vector<unsigned char> altered_digest(digest.begin(), digest.end());
  // A single flipped bit must be enough, here in the first byte of the digest and below in the
  // last of the signature's 64.
  altered_digest[0] ^= 1;
  std::vector<unsigned char> altered_signature = signature;
  altered_signature[63] ^= 1;
  std::vector<unsigned char> short_signature(signature.begin(), signature.end() - 1);
  EXPECT_FALSE(key->verifies(altered_digest, signature)) << "another message";
  EXPECT_FALSE(key->verifies(digest, altered_signature)) << "another signature";
  EXPECT_FALSE(key->verifies(digest, short_signature)) << "a short signature";
  // Guards against passing the printed form of the digest where its bytes are meant.
  EXPECT_FALSE(key->verifies(bytes_of(sha256_hex("the archive")), signature)) << "the digest's hex text";
  EXPECT_FALSE(ReleaseKey::from_pem(TestKeyPair().public_pem())->verifies(digest, signature)) << "another key";
}

TEST(ReleaseKey, ReadsOnlyAnEd25519PublicKey) {
  const TestKeyPair pair;
  // A sound public key of another kind: it gets through the PEM reader and is turned away only by
  // the test of the key type, so its message can be compared exactly.
  const std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> ec(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"),
                                                               &EVP_PKEY_free);
  const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_PUBKEY(bio.get(), ec.get());
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  // BIO_get_mem_data hands out a pointer into the BIO's own buffer, so the text is copied while
  // the BIO lives.
  const std::string ec_pem(data, static_cast<std::size_t>(size));

  EXPECT_FALSE(ReleaseKey::from_pem(pair.private_pem()).has_value()) << "the private half";
  EXPECT_EQ(ReleaseKey::from_pem(ec_pem).error().message(), "the release key is no Ed25519 key");
  EXPECT_FALSE(ReleaseKey::from_pem("").has_value());
  EXPECT_FALSE(ReleaseKey::from_pem("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n").has_value());
}

TEST(ReleaseKey, TheBuiltInKeyIsAnEd25519KeyOrThereIsNone) {
  const auto key = built_in_release_key();
  // A build without a key passes. A key that was configured but cannot be read fails with another
  // message, and so fails the test.
  if (!key) {
    EXPECT_EQ(key.error().message(), kNoReleaseKey) << "the configured key does not read";
  }
}

TEST(SignRelease, WritesTheRecordTheUpdaterVerifies) {
  xdirs::testing::TempDir temp;
  const TestKeyPair pair;
  put_file(temp.path() / "release.key", pair.private_pem(), fs::perms(0600));
  write_tar_gz(temp.path() / "lomira.tar.gz", release_members("1.2.3"));
  const std::string archive = read_file(temp.path() / "lomira.tar.gz");

  const ScriptRun signing = run_script({LOMIRA_SIGN_RELEASE, "--key", temp.path() / "release.key", "--version", "1.2.3-beta.1",
                           "--url", "https://releases.example/lomira-1.2.3.tar.gz", temp.path() / "lomira.tar.gz"});
  ASSERT_TRUE(signing.succeeded) << signing.output;
  const auto release = parse_release(signing.output);
  ASSERT_TRUE(release.has_value()) << release.error().report() << "\n" << signing.output;
  EXPECT_EQ(release->app_version.to_string(), "1.2.3-beta.1");
  EXPECT_EQ(release->url, "https://releases.example/lomira-1.2.3.tar.gz");
  // An empty optional equals no value, so these two lines also check that the size and the digest
  // are present.
  EXPECT_EQ(release->size, archive.size());
  EXPECT_EQ(release->sha256, sha256_hex(archive));
  ASSERT_TRUE(release->signature.has_value());
  EXPECT_TRUE(ReleaseKey::from_pem(pair.public_pem())->verifies(sha256_of(archive), *release->signature));

  // Two numbers make no semantic version, so the program must refuse instead of printing a record
  // that parse_release would reject.
  EXPECT_FALSE(run_script({LOMIRA_SIGN_RELEASE, "--key", temp.path() / "release.key", "--version", "1.2", "--url",
                    "https://releases.example/a.tar.gz", temp.path() / "lomira.tar.gz"})
                   .succeeded)
      << "a version that is none";
  // The quotation mark would end the JSON string early if it were written as it is.
  EXPECT_FALSE(run_script({LOMIRA_SIGN_RELEASE, "--key", temp.path() / "release.key", "--version", "1.2.3", "--url",
                    "https://releases.example/\"a", temp.path() / "lomira.tar.gz"})
                   .succeeded)
      << "a URL the record could not hold";
}

}  // namespace
}  // namespace xupdate
