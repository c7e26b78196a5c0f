#include "headless/rich_text/markdown.h"

#include <memory>
#include <span>
#include <utility>

#include "markdown_conversion.h"
#include "xmarkdown/incremental_parser.h"
#include "xmarkdown/parser.h"

namespace headless::rich_text {

std::vector<RichTextMarkup> rich_text_markups_from_markdown(std::string_view markdown) {
  std::vector<RichTextMarkup> markups;
  MarkdownConversion conversion;
  xmarkdown::Parser parser(markdown, xmarkdown::Options::all());
  while (const xmarkdown::Event* event = parser.next()) conversion.convert(*event, markdown, markups);
  return markups;
}

namespace detail {

// The markups are one list: those of the final events first (kept), then
// those of the tentative ones (made again on every append). A later event
// may also change an earlier markup (complete a link's range, a table's row
// count, an image's alt text, a code block's pieces). The parser ends its
// final events between blocks, where nothing is left open, so no tentative
// event changes a kept markup today; the kept markups one could change are
// still saved as they were and put back before each append, so the result
// does not hang on where the parser draws that line.
class IncrementalState {
 public:
  void append(std::string_view chunk) {
    parser_.append(chunk);
    const std::string_view text = parser_.text();

    const auto kept_end = markups_->begin() + static_cast<std::ptrdiff_t>(final_markups_);
    if (markups_.use_count() > 1) {
      markups_ = std::make_shared<std::vector<RichTextMarkup>>(markups_->begin(), kept_end);
    } else {
      markups_->erase(kept_end, markups_->end());
    }
    std::vector<RichTextMarkup>& markups = *markups_;
    for (auto& [ix, markup] : saved_) markups[ix] = std::move(markup);
    saved_.clear();

    const std::span<const xmarkdown::Event> final_events = parser_.final_events();
    for (const xmarkdown::Event& event : final_events.subspan(converted_events_)) {
      final_conversion_.convert(event, text, markups);
    }
    converted_events_ = final_events.size();
    final_markups_ = markups.size();
    for (const std::size_t ix : final_conversion_.changeable_markups(final_markups_)) {
      saved_.emplace_back(ix, markups[ix]);
    }

    MarkdownConversion conversion = final_conversion_;
    for (const xmarkdown::Event& event : parser_.tentative_events()) conversion.convert(event, text, markups);
  }

  std::string_view text() const { return parser_.text(); }
  SharedRichTextMarkups markups() const { return markups_; }

 private:
  xmarkdown::IncrementalParser parser_{xmarkdown::Options::all()};
  // The conversion after the last final event.
  MarkdownConversion final_conversion_;
  std::size_t converted_events_ = 0;
  std::size_t final_markups_ = 0;
  std::vector<std::pair<std::size_t, RichTextMarkup>> saved_;
  // Written in place while no one else holds it (see markdown.h).
  std::shared_ptr<std::vector<RichTextMarkup>> markups_ = std::make_shared<std::vector<RichTextMarkup>>();
};

}  // namespace detail

IncrementalConverter::IncrementalConverter() : state_(std::make_unique<detail::IncrementalState>()) {}
IncrementalConverter::IncrementalConverter(IncrementalConverter&&) noexcept = default;
IncrementalConverter& IncrementalConverter::operator=(IncrementalConverter&&) noexcept = default;
IncrementalConverter::~IncrementalConverter() = default;

void IncrementalConverter::append(std::string_view chunk) { state_->append(chunk); }
std::string_view IncrementalConverter::text() const { return state_->text(); }
SharedRichTextMarkups IncrementalConverter::markups() const { return state_->markups(); }

}  // namespace headless::rich_text
