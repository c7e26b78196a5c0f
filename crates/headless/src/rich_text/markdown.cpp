#include "headless/rich_text/markdown.h"

#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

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

// The markups are one list, made event by event. An append goes back to the
// latest of two checkpoints whose events still stand and converts the events
// from there:
//   final    before the first event that is not final yet; the events
//            before it never change;
//   resume   before the first event the last append changed (or added): the
//            next append most often leaves those before it as they are, and
//            the one at it, when it is the open paragraph's last text run,
//            comes back longer and goes on from its last cut.
// A later event may also change an earlier markup (complete a link's range,
// a table's row count, an image's alt text, a code block's pieces): a
// checkpoint saves the markups a later event could change as they were, and
// puts them back when an append goes on from it.
class IncrementalState {
 public:
  void append(std::string_view chunk) {
    parser_.append(chunk);
    const std::string_view text = parser_.text();
    const std::span<const xmarkdown::Event> events = parser_.events();
    const std::size_t finals = parser_.final_events().size();
    const std::size_t unchanged = parser_.unchanged_events();

    const bool resumable = resume_ && resume_->event >= final_.event && resume_->event <= unchanged;
    Checkpoint from = resumable ? std::move(*resume_) : final_;
    resume_.reset();
    if (from.cut && !(from.event < events.size() && from.cut->continues(events[from.event]))) from.cut.reset();
    std::vector<RichTextMarkup>& markups = go_back_to(from);

    MarkdownConversion conversion = from.conversion;
    for (std::size_t i = from.event;; ++i) {
      if (i == finals || i == unchanged) {
        Checkpoint here = i == from.event ? Checkpoint{from.event, from.conversion, from.markups, from.saved, {}}
                                          : checkpoint(i, conversion, markups);
        if (i == finals) final_ = here;
        if (i == unchanged) resume_ = std::move(here);
      }
      if (i == events.size()) break;
      const xmarkdown::Event& event = events[i];
      const bool cut_here = i == from.event && from.cut;
      if ((cut_here || i == unchanged) && std::holds_alternative<xmarkdown::Text>(event.body)) {
        auto cut = conversion.convert_text(event, text, markups, cut_here ? from.cut : std::nullopt);
        if (i == unchanged) resume_->cut = cut;
      } else {
        conversion.convert(event, text, markups);
      }
    }
  }

  std::string_view text() const { return parser_.text(); }
  SharedRichTextMarkups markups() const { return markups_; }

 private:
  struct Checkpoint {
    std::size_t event = 0;
    MarkdownConversion conversion;  // as it stood before that event
    std::size_t markups = 0;        // how many markups the events before it made
    std::vector<std::pair<std::size_t, RichTextMarkup>> saved;
    // The event is a text run converted up to this cut.
    std::optional<MarkdownConversion::TextCut> cut;
  };

  static Checkpoint checkpoint(std::size_t event, const MarkdownConversion& conversion,
                               const std::vector<RichTextMarkup>& markups) {
    Checkpoint made{event, conversion, markups.size(), {}, {}};
    for (const std::size_t ix : conversion.changeable_markups(markups.size())) made.saved.emplace_back(ix, markups[ix]);
    return made;
  }

  // The markups as they stood at `from`; written in place unless someone else holds them.
  std::vector<RichTextMarkup>& go_back_to(const Checkpoint& from) {
    const std::size_t keep = from.cut ? from.cut->markups : from.markups;
    const auto kept_end = markups_->begin() + static_cast<std::ptrdiff_t>(keep);
    if (markups_.use_count() > 1) {
      markups_ = std::make_shared<std::vector<RichTextMarkup>>(markups_->begin(), kept_end);
    } else {
      markups_->erase(kept_end, markups_->end());
    }
    for (const auto& [ix, markup] : from.saved) (*markups_)[ix] = markup;
    return *markups_;
  }

  xmarkdown::IncrementalParser parser_{xmarkdown::Options::all()};
  Checkpoint final_;
  std::optional<Checkpoint> resume_;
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
