#include "ai/tokenizer/tokenizer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <unordered_map>
#include <utility>

#include "embedded/vocabulary_files.h"
#include "xregex/regex.h"
#include "xstd/embedded_file.h"

namespace ai::tokenizer {

namespace detail {

// A polynomial hash of byte strings. Unlike a byte-at-a-time mix, the hash of
// any run of a piece follows from the hashes of the piece's prefixes in two
// multiplications, so pairs of parts are looked up at a cost independent of
// their length.
struct RunHash {
  static constexpr std::uint64_t kBase = 0x9e3779b97f4a7c15ULL;

  // The hash of a run extended by one byte.
  static std::uint64_t step(std::uint64_t h, unsigned char c) { return h * kBase + c + 1; }

  static std::uint64_t of(std::string_view bytes) {
    std::uint64_t h = 0;
    for (unsigned char c : bytes) h = step(h, c);
    return h;
  }
};

// The ranks of a vocabulary: token r is bytes [offsets[r], offsets[r + 1]) of
// `bytes`, and an open-addressed table finds a rank from its bytes and their
// RunHash.
struct Vocabulary {
  struct Special {
    std::string_view name;
    Token id;
  };

  xregex::Regex pattern;
  std::vector<Special> specials = {};
  std::vector<std::uint32_t> offset_store = {};  // token count + 1
  std::string_view bytes = {};
  std::vector<Token> slots = {};  // kEmpty or a rank; size a power of two
  std::size_t mask = 0;
  int slot_shift = 0;  // 64 - log2(slot count): the mixed hash's top bits pick the slot
  std::array<Token, 256> byte_ranks = {};

  static constexpr Token kEmpty = ~Token{0};

  std::size_t token_count() const { return offset_store.size() - 1; }

  std::string_view token_bytes(Token rank) const {
    return bytes.substr(offset_store[rank], offset_store[rank + 1] - offset_store[rank]);
  }

  // Stirs a RunHash so that its top bits, which pick the slot, depend on all
  // of its bits.
  static std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
  }

  // The rank of `key`, whose RunHash is `hash`.
  std::optional<Token> rank_of(std::string_view key, std::uint64_t hash) const {
    for (std::size_t slot = mix(hash) >> slot_shift;; slot = (slot + 1) & mask) {
      const Token rank = slots[slot];
      if (rank == kEmpty) return std::nullopt;
      if (token_bytes(rank) == key) return rank;
    }
  }

  std::optional<Token> rank_of(std::string_view key) const { return rank_of(key, RunHash::of(key)); }

  void index() {
    slots.assign(std::bit_ceil(token_count() * 2), kEmpty);
    mask = slots.size() - 1;
    slot_shift = 64 - std::countr_zero(slots.size());
    for (Token rank = 0; rank < token_count(); ++rank) {
      std::size_t slot = mix(RunHash::of(token_bytes(rank))) >> slot_shift;
      while (slots[slot] != kEmpty) slot = (slot + 1) & mask;
      slots[slot] = rank;
    }
  }
};

}  // namespace detail

namespace {

using detail::RunHash;
using detail::Vocabulary;

// Reads the table's little-endian words and sized byte strings, failing at
// the first read past its end.
class TableReader {
 public:
  explicit TableReader(std::span<const std::uint8_t> table) : table_(table) {}

  std::optional<std::uint32_t> word() {
    if (table_.size() - position_ < 4) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | table_[position_ + static_cast<std::size_t>(i)];
    position_ += 4;
    return value;
  }

  std::optional<std::string_view> bytes(std::size_t size) {
    if (table_.size() - position_ < size) return std::nullopt;
    const std::string_view view(reinterpret_cast<const char*>(table_.data()) + position_, size);
    position_ += size;
    return view;
  }

  std::optional<std::string_view> sized_bytes() {
    const auto size = word();
    if (!size) return std::nullopt;
    return bytes(*size);
  }

  bool at_end() const { return position_ == table_.size(); }

 private:
  std::span<const std::uint8_t> table_;
  std::size_t position_ = 0;
};

// A min-heap of 64-bit keys with four children to a node: half the depth of
// a binary heap, and a node's children share a cache line. Long pieces pop
// thousands of pairs, most of them stale, so the pop is what counts.
class QuaternaryHeap {
 public:
  bool empty() const { return keys_.empty(); }
  void clear() { keys_.clear(); }

  void push(std::uint64_t key) {
    std::size_t at = keys_.size();
    keys_.push_back(key);
    while (at > 0) {
      const std::size_t parent = (at - 1) / 4;
      if (keys_[parent] <= key) break;
      keys_[at] = keys_[parent];
      at = parent;
    }
    keys_[at] = key;
  }

  std::uint64_t pop() {
    const std::uint64_t top = keys_.front();
    const std::uint64_t last = keys_.back();
    keys_.pop_back();
    const std::size_t size = keys_.size();
    if (size == 0) return top;
    // Sinks `last` from the root to where its smallest child is not smaller.
    std::size_t at = 0;
    while (true) {
      const std::size_t first = 4 * at + 1;
      if (first >= size) break;
      const std::size_t end = std::min(first + 4, size);
      std::size_t least = first;
      for (std::size_t child = first + 1; child < end; ++child) {
        if (keys_[child] < keys_[least]) least = child;
      }
      if (keys_[least] >= last) break;
      keys_[at] = keys_[least];
      at = least;
    }
    keys_[at] = last;
    return top;
  }

 private:
  std::vector<std::uint64_t> keys_;
};

// Encodes one piece: whole when its bytes are a token, else merged from its
// single bytes. Parts are linked by their first byte and know their rank;
// each adjacent pair whose joined bytes are a token waits in a heap ordered
// by (rank, position), so the next merge is always the lowest rank, leftmost
// on ties. An entry that no longer describes its pair (one of its parts
// merged away since) is dropped when it comes up. The heap keeps long pieces
// (white space runs of thousands of bytes) at n log n, and the hashes of the
// piece's prefixes make each pair's lookup cost the same whatever its length.
// The buffers are kept from piece to piece.
class PieceEncoder {
 public:
  explicit PieceEncoder(const Vocabulary& vocabulary) : vocabulary_(vocabulary) {}

  template <typename Sink>
  void encode(std::string_view piece, Sink& sink) {
    hash_prefixes(piece);
    if (const auto rank = vocabulary_.rank_of(piece, prefix_hashes_.back())) {
      sink(*rank);
      return;
    }
    if (const auto cached = merged_.find(piece); cached != merged_.end()) {
      for (std::uint32_t i = 0; i < cached->second.count; ++i) sink(merged_tokens_[cached->second.first + i]);
      return;
    }
    merge(piece);
    const bool keep = merged_tokens_.size() + piece.size() <= kMergedTokensKept;
    const auto first = static_cast<std::uint32_t>(merged_tokens_.size());
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < piece.size(); i = next_[i], ++count) {
      sink(part_rank_[i]);
      if (keep) merged_tokens_.push_back(part_rank_[i]);
    }
    if (keep) merged_.emplace(piece, MergedPiece{first, count});
  }

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  void hash_prefixes(std::string_view piece) {
    prefix_hashes_.resize(piece.size() + 1);
    std::uint64_t h = 0;
    prefix_hashes_[0] = h;
    for (std::size_t i = 0; i < piece.size(); ++i) {
      h = RunHash::step(h, static_cast<unsigned char>(piece[i]));
      prefix_hashes_[i + 1] = h;
    }
    while (powers_.size() <= piece.size()) powers_.push_back(powers_.back() * RunHash::kBase);
  }

  // The RunHash of bytes [start, end) of the piece.
  std::uint64_t run_hash(std::uint32_t start, std::uint32_t end) const {
    return prefix_hashes_[end] - prefix_hashes_[start] * powers_[end - start];
  }

  void merge(std::string_view piece) {
    const auto size = static_cast<std::uint32_t>(piece.size());
    next_.resize(size);
    previous_.resize(size);
    part_rank_.resize(size);
    pair_rank_.resize(size);
    for (std::uint32_t i = 0; i < size; ++i) {
      next_[i] = i + 1;
      previous_[i] = i == 0 ? kNone : i - 1;
      part_rank_[i] = vocabulary_.byte_ranks[static_cast<unsigned char>(piece[i])];
    }
    heap_.clear();
    for (std::uint32_t i = 0; i + 1 < size; ++i) rank_pair(piece, i);

    while (!heap_.empty()) {
      const std::uint64_t entry = heap_.pop();
      const auto rank = static_cast<Token>(entry >> 32);
      const auto start = static_cast<std::uint32_t>(entry);
      if (next_[start] == kNone || pair_rank_[start] != rank) continue;  // stale
      // Part `start` swallows the part after it.
      const std::uint32_t swallowed = next_[start];
      next_[start] = next_[swallowed];
      if (next_[start] < size) previous_[next_[start]] = start;
      next_[swallowed] = kNone;
      pair_rank_[swallowed] = Vocabulary::kEmpty;
      part_rank_[start] = rank;
      rank_pair(piece, start);
      if (previous_[start] != kNone) rank_pair(piece, previous_[start]);
    }
  }

  // Ranks the pair that part `start` begins, if it is a token.
  void rank_pair(std::string_view piece, std::uint32_t start) {
    pair_rank_[start] = Vocabulary::kEmpty;
    const std::uint32_t second = next_[start];
    if (second >= piece.size()) return;
    const std::uint32_t end = next_[second];
    const auto rank = vocabulary_.rank_of(piece.substr(start, end - start), run_hash(start, end));
    if (!rank) return;
    pair_rank_[start] = *rank;
    heap_.push(std::uint64_t{*rank} << 32 | start);
  }

  // The tokens of pieces merged before: the same ones come back within a
  // text (an indentation, a table's rule, a name), and a long one costs far
  // more to merge than to find. Views of the text being encoded, so an
  // encoder lives for one text.
  struct MergedPiece {
    std::uint32_t first;  // in merged_tokens_
    std::uint32_t count;
  };
  static constexpr std::size_t kMergedTokensKept = 1 << 16;  // 256 KB

  const Vocabulary& vocabulary_;
  std::unordered_map<std::string_view, MergedPiece> merged_;
  std::vector<Token> merged_tokens_;
  std::vector<std::uint64_t> prefix_hashes_;
  std::vector<std::uint64_t> powers_ = {1};
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> previous_;
  std::vector<Token> part_rank_;
  std::vector<Token> pair_rank_;
  QuaternaryHeap heap_;  // (rank << 32 | start)
};

// The text between special tokens: the pattern's pieces, and any bytes
// between them (bytes that are not UTF-8) as pieces of their own.
template <typename Sink>
void encode_ordinary(const Vocabulary& vocabulary, PieceEncoder& encoder, std::string_view text, Sink& sink) {
  std::size_t gap = 0;  // where the bytes no piece has taken yet begin
  std::size_t from = 0;
  while (true) {
    const auto match = vocabulary.pattern.find_range(text, from);
    if (match && match->empty()) {
      // This vocabulary's pattern never matches nothing; were one to, its
      // byte joins the gap rather than stall the search.
      from = match->start + 1;
      continue;
    }
    const std::size_t start = match ? match->start : text.size();
    if (start > gap) encoder.encode(text.substr(gap, start - gap), sink);
    if (!match) break;
    const std::size_t end = match->end;
    encoder.encode(text.substr(start, end - start), sink);
    gap = from = end;
  }
}

template <typename Sink>
void encode_text(const Vocabulary& vocabulary, std::string_view text, Sink&& sink) {
  PieceEncoder encoder(vocabulary);
  // Where each special token occurs next; searched again only once passed,
  // so a text full of one of them is not read again for the others each time.
  std::vector<std::size_t> next_at;
  for (const Vocabulary::Special& special : vocabulary.specials) next_at.push_back(text.find(special.name));
  std::size_t at = 0;
  while (at < text.size()) {
    // The earliest special token, the longest where two start together.
    std::size_t found = std::string_view::npos;
    const Vocabulary::Special* special = nullptr;
    for (std::size_t i = 0; i < next_at.size(); ++i) {
      const Vocabulary::Special& candidate = vocabulary.specials[i];
      if (next_at[i] < at) next_at[i] = text.find(candidate.name, at);
      const bool longer = special != nullptr && candidate.name.size() > special->name.size();
      if (next_at[i] < found || (next_at[i] == found && longer)) {
        found = next_at[i];
        special = &candidate;
      }
    }
    encode_ordinary(vocabulary, encoder, text.substr(at, found == std::string_view::npos ? found : found - at), sink);
    if (special == nullptr) break;
    sink(special->id);
    at = found + special->name.size();
  }
}

xstd::Result<std::shared_ptr<Vocabulary>> read_table(std::span<const std::uint8_t> table) {
  TableReader reader(table);
  const auto magic = reader.bytes(4);
  if (!magic || *magic != "BPE1") return xstd::fail("not a vocabulary table");
  const auto pattern_text = reader.sized_bytes();
  if (!pattern_text) return xstd::fail("the table ends in its pattern");
  auto pattern = xregex::Regex::compile(*pattern_text);
  if (!pattern) return std::unexpected(std::move(pattern.error()).context("compiling the vocabulary's pattern"));

  auto vocabulary = std::make_shared<Vocabulary>(Vocabulary{.pattern = std::move(*pattern)});
  const auto special_count = reader.word();
  if (!special_count) return xstd::fail("the table ends before its special tokens");
  for (std::uint32_t i = 0; i < *special_count; ++i) {
    const auto id = reader.word();
    const auto name = id ? reader.sized_bytes() : std::nullopt;
    if (!name || name->empty()) return xstd::fail("the table ends in its special tokens");
    vocabulary->specials.push_back({*name, *id});
  }

  const auto token_count = reader.word();
  if (!token_count || *token_count == 0 || *token_count >= Vocabulary::kEmpty) {
    return xstd::fail("the table has no token count");
  }
  vocabulary->offset_store.resize(std::size_t{*token_count} + 1);
  for (std::uint32_t& offset : vocabulary->offset_store) {
    const auto word = reader.word();
    if (!word) return xstd::fail("the table ends in its token offsets");
    offset = *word;
  }
  const auto& offsets = vocabulary->offset_store;
  if (offsets.front() != 0 || !std::ranges::is_sorted(offsets)) return xstd::fail("the token offsets are out of order");
  const auto bytes = reader.bytes(offsets.back());
  if (!bytes || !reader.at_end()) return xstd::fail("the token bytes do not fill the table");
  vocabulary->bytes = *bytes;
  for (const Vocabulary::Special& special : vocabulary->specials) {
    if (special.id < *token_count) return xstd::fail("special token {} has the rank of a token", special.name);
  }

  vocabulary->index();
  // Merging starts from single bytes, so every byte must be a token.
  for (int byte = 0; byte < 256; ++byte) {
    const auto rank = vocabulary->rank_of(std::string(1, static_cast<char>(byte)));
    if (!rank) return xstd::fail("byte {} is not a token", byte);
    vocabulary->byte_ranks[static_cast<std::size_t>(byte)] = *rank;
  }
  return vocabulary;
}

}  // namespace

xstd::Result<Tokenizer> Tokenizer::from_table(std::span<const std::uint8_t> table) {
  auto vocabulary = read_table(table);
  if (!vocabulary) return std::unexpected(std::move(vocabulary.error()).context("reading a vocabulary table"));
  return Tokenizer(std::move(*vocabulary));
}

std::vector<Token> Tokenizer::encode(std::string_view text) const {
  std::vector<Token> tokens;
  encode_text(*vocabulary_, text, [&](Token token) { tokens.push_back(token); });
  return tokens;
}

std::size_t Tokenizer::count(std::string_view text) const {
  std::size_t count = 0;
  encode_text(*vocabulary_, text, [&](Token) { ++count; });
  return count;
}

xstd::Result<std::string> Tokenizer::decode(std::span<const Token> tokens) const {
  std::string text;
  for (const Token token : tokens) {
    if (token < vocabulary_->token_count()) {
      text += vocabulary_->token_bytes(token);
      continue;
    }
    const auto special = std::ranges::find(vocabulary_->specials, token, &Vocabulary::Special::id);
    if (special == vocabulary_->specials.end()) return xstd::fail("token {} is not in the vocabulary", token);
    text += special->name;
  }
  return text;
}

const xstd::Result<Tokenizer>& o200k_base() {
  static const xstd::Result<Tokenizer> tokenizer = []() -> xstd::Result<Tokenizer> {
    const auto file = xstd::find_embedded_file(detail::vocabulary_files(), "o200k_base.bpe");
    if (!file) return xstd::fail("the o200k_base vocabulary is not built into the program");
    return xstd::context(Tokenizer::from_table(file->bytes()), "loading the o200k_base vocabulary");
  }();
  return tokenizer;
}

}  // namespace ai::tokenizer
