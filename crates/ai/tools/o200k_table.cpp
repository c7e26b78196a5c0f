// Turns the o200k_base vocabulary of the js-tiktoken package into the compact
// table the tokenizer embeds, after checking that it is the vocabulary we
// expect.
//
//   ai-o200k-table <o200k_base.js> <output.bpe>
//
// The input is "export default " + a JSON object + ";" holding `pat_str`,
// `special_tokens` (name → id) and `bpe_ranks`: lines of "<name> <first rank>"
// followed by Base64 tokens of consecutive ranks, all separated by spaces.
// The ranks, written out in their standard form ("<base64> <rank>\n" per
// token, by rank), must have the pinned SHA-256, else no table is written
// and the build fails.
//
// The table, every number a little-endian 32-bit word:
//   "BPE1"
//   pattern size, pattern bytes
//   special count, then for each special token: id, name size, name bytes
//   token count n, n + 1 offsets into the token bytes (rank r is the bytes
//   [offset r, offset r + 1)), token bytes

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

namespace {

constexpr std::string_view kExpectedDigest = "446a9538cb6c348e3516120d7c08b09f57c36495e2acfffe59a5bf8b0cfb1a2d";

int fail(const std::string& message) {
  std::fprintf(stderr, "ai-o200k-table: %s\n", message.c_str());
  return 1;
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 15];
  }
  return hex;
}

bool decode_base64(std::string_view text, std::string& out) {
  out.clear();
  std::uint32_t bits = 0;
  int count = 0;
  std::size_t padding = 0;
  for (char c : text) {
    int value;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    else if (c == '=') { ++padding; continue; }
    else return false;
    if (padding > 0) return false;
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xff);
    }
  }
  return !out.empty() && padding <= 2 && (text.size() % 4) == 0;
}

std::vector<std::string_view> split_spaces(std::string_view line) {
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t space = line.find(' ');
    const std::string_view field = line.substr(0, space);
    if (!field.empty()) fields.push_back(field);
    if (space == std::string_view::npos) break;
    line.remove_prefix(space + 1);
  }
  return fields;
}

void put_word(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
}

void put_bytes(std::string& out, std::string_view bytes) {
  put_word(out, static_cast<std::uint32_t>(bytes.size()));
  out += bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: ai-o200k-table <o200k_base.js> <output.bpe>");
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) return fail(std::string("cannot read ") + argv[1]);
  const std::string source{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};

  constexpr std::string_view kPrefix = "export default ";
  std::string_view body = source;
  while (!body.empty() && (body.back() == '\n' || body.back() == ' ')) body.remove_suffix(1);
  if (!body.starts_with(kPrefix) || !body.ends_with(';')) return fail("not \"export default {…};\"");
  body.remove_prefix(kPrefix.size());
  body.remove_suffix(1);

  const nlohmann::json object = nlohmann::json::parse(body, nullptr, false);
  if (object.is_discarded() || !object.is_object()) return fail("the exported value is not a JSON object");
  if (!object.contains("pat_str") || !object["pat_str"].is_string() || !object.contains("special_tokens") ||
      !object["special_tokens"].is_object() || !object.contains("bpe_ranks") || !object["bpe_ranks"].is_string()) {
    return fail("pat_str, special_tokens or bpe_ranks is missing");
  }

  // Rank → Base64 token, from every line of bpe_ranks.
  std::map<std::uint32_t, std::string_view> by_rank;
  const std::string& ranks = object["bpe_ranks"].get_ref<const std::string&>();
  std::string_view rest = ranks;
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    const std::vector<std::string_view> fields = split_spaces(rest.substr(0, newline));
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    if (fields.empty()) continue;
    if (fields.size() < 2) return fail("a line of bpe_ranks has no first rank");
    std::uint32_t rank = 0;
    for (char c : fields[1]) {
      if (c < '0' || c > '9') return fail("a first rank is not a number");
      rank = rank * 10 + static_cast<std::uint32_t>(c - '0');
    }
    for (std::size_t i = 2; i < fields.size(); ++i, ++rank) {
      if (!by_rank.emplace(rank, fields[i]).second) return fail("rank " + std::to_string(rank) + " appears twice");
    }
  }
  if (by_rank.empty()) return fail("bpe_ranks holds no token");

  std::string standard;
  for (const auto& [rank, token] : by_rank) {
    standard += token;
    standard += ' ';
    standard += std::to_string(rank);
    standard += '\n';
  }
  const std::string digest = sha256_hex(standard);
  if (digest != kExpectedDigest) {
    return fail("the vocabulary's SHA-256 is " + digest + ", not the pinned " + std::string(kExpectedDigest));
  }
  if (by_rank.rbegin()->first != by_rank.size() - 1) return fail("the ranks are not 0 to n - 1");

  std::string table = "BPE1";
  put_bytes(table, object["pat_str"].get_ref<const std::string&>());
  put_word(table, static_cast<std::uint32_t>(object["special_tokens"].size()));
  for (const auto& [name, id] : object["special_tokens"].items()) {
    if (!id.is_number_unsigned()) return fail("special token " + name + " has no id");
    put_word(table, id.get<std::uint32_t>());
    put_bytes(table, name);
  }
  put_word(table, static_cast<std::uint32_t>(by_rank.size()));
  std::string bytes;
  std::string token;
  for (const auto& [rank, base64] : by_rank) {
    if (!decode_base64(base64, token)) return fail("rank " + std::to_string(rank) + " is not Base64");
    put_word(table, static_cast<std::uint32_t>(bytes.size()));
    bytes += token;
  }
  put_word(table, static_cast<std::uint32_t>(bytes.size()));
  table += bytes;

  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  output.write(table.data(), static_cast<std::streamsize>(table.size()));
  if (!output.flush()) return fail(std::string("cannot write ") + argv[2]);
  return 0;
}
