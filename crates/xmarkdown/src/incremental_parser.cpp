#include "xmarkdown/incremental_parser.h"

#include <algorithm>
#include <string>

#include "engine.h"

namespace xmarkdown {

namespace detail {

// The text, and the engines that parse it: front matter without its closing
// fence is no front matter, so while an opening fence waits for one, a
// second engine parses the text as if the option were off.
class IncrementalState {
 public:
  explicit IncrementalState(const Options& options) : options_(options), main_(options) {}

  void append(std::string_view chunk) {
    if (source_.size() + chunk.size() > source_.capacity()) {
      // Grow by doubling, and point every event's views at the new bytes.
      std::string grown;
      grown.reserve(std::max({source_.capacity() * 2, source_.size() + chunk.size(), std::size_t{64}}));
      grown.assign(source_);
      const SourceMove move(source_.data(), grown.data());
      main_.move_source(move);
      if (plain_) plain_->move_source(move);
      source_.swap(grown);
    }
    source_.append(chunk);
    main_.update(source_);
    if (main_.front_matter_open() || main_.front_matter_unclosed()) {
      if (!plain_) {
        Options plain = options_;
        plain.yaml_metadata_blocks = false;
        plain.plus_metadata_blocks = false;
        plain_ = std::make_unique<Engine>(plain);
      }
      plain_->update(source_);
    } else {
      plain_.reset();
    }
    // Another engine's events share nothing with the ones shown before.
    const bool shows_plain = &current() != &main_;
    unchanged_ = shows_plain == showed_plain_ ? current().unchanged_count() : 0;
    showed_plain_ = shows_plain;
  }

  std::string_view text() const { return source_; }
  const Engine& current() const { return plain_ && main_.front_matter_unclosed() ? *plain_ : main_; }
  std::size_t final_count() const { return plain_ ? 0 : main_.final_count(); }
  std::size_t unchanged_count() const { return unchanged_; }

 private:
  Options options_;
  std::string source_;
  Engine main_;
  std::unique_ptr<Engine> plain_;
  bool showed_plain_ = false;
  std::size_t unchanged_ = 0;
};

}  // namespace detail

IncrementalParser::IncrementalParser(Options options)
    : state_(std::make_unique<detail::IncrementalState>(options)) {}
IncrementalParser::IncrementalParser(IncrementalParser&&) noexcept = default;
IncrementalParser& IncrementalParser::operator=(IncrementalParser&&) noexcept = default;
IncrementalParser::~IncrementalParser() = default;

void IncrementalParser::append(std::string_view chunk) { state_->append(chunk); }

std::string_view IncrementalParser::text() const { return state_->text(); }

std::span<const Event> IncrementalParser::events() const { return state_->current().events(); }

std::span<const Event> IncrementalParser::final_events() const {
  return events().subspan(0, state_->final_count());
}

std::span<const Event> IncrementalParser::tentative_events() const {
  return events().subspan(state_->final_count());
}

std::size_t IncrementalParser::unchanged_events() const { return state_->unchanged_count(); }

}  // namespace xmarkdown
