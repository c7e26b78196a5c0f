#include "ai/tokenizer/tokenizer.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <optional>
#include <queue>
#include <utility>

#include "embedded/vocabulary_files.h"
#include "xregex/regex.h"
#include "xstd/embedded_file.h"

namespace ai::tokenizer {

namespace detail {

// The ranks of a vocabulary: token r is bytes [offsets[r], offsets[r + 1]) of
// `bytes`, and an open-addressed table finds a rank from its bytes.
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

  static constexpr Token kEmpty = ~Token{0};

  std::size_t token_count() const { return offset_store.size() - 1; }

  std::string_view token_bytes(Token rank) const {
    return bytes.substr(offset_store[rank], offset_store[rank + 1] - offset_store[rank]);
  }

  static std::uint64_t hash(std::string_view key) {
    // FNV-1a, then mixed so that the low bits, which pick the slot, depend on
    // every byte.
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : key) h = (h ^ c) * 0x100000001b3ULL;
    h ^= h >> 32;
    return h * 0x9e3779b97f4a7c15ULL >> 20;
  }

  std::optional<Token> rank_of(std::string_view key) const {
    for (std::size_t slot = hash(key) & mask;; slot = (slot + 1) & mask) {
      const Token rank = slots[slot];
      if (rank == kEmpty) return std::nullopt;
      if (token_bytes(rank) == key) return rank;
    }
  }

  void index() {
    slots.assign(std::bit_ceil(token_count() * 2), kEmpty);
    mask = slots.size() - 1;
    for (Token rank = 0; rank < token_count(); ++rank) {
      std::size_t slot = hash(token_bytes(rank)) & mask;
      while (slots[slot] != kEmpty) slot = (slot + 1) & mask;
      slots[slot] = rank;
    }
  }
};

}  // namespace detail

namespace {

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

// Merges the bytes of `piece`, which is not a token whole, into tokens.
// Parts are linked by their first byte; each adjacent pair whose joined bytes
// are a token waits in a heap ordered by (rank, position), so the next merge
// is always the lowest rank, leftmost on ties. An entry that no longer
// describes its pair (one of its parts merged away since) is dropped when it
// comes up. The heap keeps long pieces (white space runs of thousands of
// bytes) at n log n.
class Merger {
 public:
  explicit Merger(const Vocabulary& vocabulary) : vocabulary_(vocabulary) {}

  template <typename Sink>
  void merge(std::string_view piece, Sink&& sink) {
    const auto size = static_cast<std::uint32_t>(piece.size());
    next_.resize(size);
    previous_.resize(size);
    pair_rank_.resize(size);
    for (std::uint32_t i = 0; i < size; ++i) {
      next_[i] = i + 1;
      previous_[i] = i == 0 ? kNone : i - 1;
    }
    heap_ = {};
    for (std::uint32_t i = 0; i + 1 < size; ++i) rank_pair(piece, i);

    while (!heap_.empty()) {
      const std::uint64_t entry = heap_.top();
      heap_.pop();
      const auto rank = static_cast<Token>(entry >> 32);
      const auto start = static_cast<std::uint32_t>(entry);
      if (next_[start] == kNone || pair_rank_[start] != rank) continue;  // stale
      // Part `start` swallows the part after it.
      const std::uint32_t swallowed = next_[start];
      next_[start] = next_[swallowed];
      if (next_[start] < size) previous_[next_[start]] = start;
      next_[swallowed] = kNone;
      pair_rank_[swallowed] = Vocabulary::kEmpty;
      rank_pair(piece, start);
      if (previous_[start] != kNone) rank_pair(piece, previous_[start]);
    }

    for (std::uint32_t i = 0; i < size; i = next_[i]) {
      sink(*vocabulary_.rank_of(piece.substr(i, next_[i] - i)));
    }
  }

 private:
  static constexpr std::uint32_t kNone = ~std::uint32_t{0};

  // Ranks the pair that part `start` begins, if it is a token.
  void rank_pair(std::string_view piece, std::uint32_t start) {
    pair_rank_[start] = Vocabulary::kEmpty;
    const std::uint32_t second = next_[start];
    if (second >= piece.size()) return;
    const std::uint32_t end = next_[second];
    const auto rank = vocabulary_.rank_of(piece.substr(start, end - start));
    if (!rank) return;
    pair_rank_[start] = *rank;
    heap_.push(std::uint64_t{*rank} << 32 | start);
  }

  const Vocabulary& vocabulary_;
  std::vector<std::uint32_t> next_;
  std::vector<std::uint32_t> previous_;
  std::vector<Token> pair_rank_;
  std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> heap_;
};

template <typename Sink>
void encode_piece(const Vocabulary& vocabulary, Merger& merger, std::string_view piece, Sink& sink) {
  if (const auto rank = vocabulary.rank_of(piece)) {
    sink(*rank);
    return;
  }
  merger.merge(piece, sink);
}

// The text between special tokens: the pattern's pieces, and any bytes
// between them (bytes that are not UTF-8) as pieces of their own.
template <typename Sink>
void encode_ordinary(const Vocabulary& vocabulary, Merger& merger, std::string_view text, Sink& sink) {
  std::size_t gap = 0;  // where the bytes no piece has taken yet begin
  std::size_t from = 0;
  while (true) {
    const auto match = vocabulary.pattern.find(text, from);
    if (match && match->range().end == match->range().start) {
      // This vocabulary's pattern never matches nothing; were one to, its
      // byte joins the gap rather than stall the search.
      from = match->range().start + 1;
      continue;
    }
    const std::size_t start = match ? match->range().start : text.size();
    if (start > gap) encode_piece(vocabulary, merger, text.substr(gap, start - gap), sink);
    if (!match) break;
    const std::size_t end = match->range().end;
    encode_piece(vocabulary, merger, text.substr(start, end - start), sink);
    gap = from = end;
  }
}

template <typename Sink>
void encode_text(const Vocabulary& vocabulary, std::string_view text, Sink&& sink) {
  Merger merger(vocabulary);
  while (!text.empty()) {
    // The earliest special token, the longest where two start together.
    std::size_t found = std::string_view::npos;
    const Vocabulary::Special* special = nullptr;
    for (const Vocabulary::Special& candidate : vocabulary.specials) {
      const std::size_t at = text.find(candidate.name);
      if (at < found || (at == found && at != std::string_view::npos && candidate.name.size() > special->name.size())) {
        found = at;
        special = &candidate;
      }
    }
    encode_ordinary(vocabulary, merger, text.substr(0, found), sink);
    if (special == nullptr) break;
    sink(special->id);
    text.remove_prefix(found + special->name.size());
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
    if (!vocabulary->rank_of(std::string(1, static_cast<char>(byte)))) {
      return xstd::fail("byte {} is not a token", byte);
    }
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
