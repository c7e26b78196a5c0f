#include "ai/provider/response_stream.h"

#include <string>
#include <string_view>
#include <variant>

#include <fmt/core.h>

#include "ai/provider/line_stream.h"
#include "xlog/fatal.h"

namespace ai::provider {
namespace {

// "1 MiB", or the bytes when the bound is no whole number of MiB.
std::string shown_bound(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  return bytes % kMiB == 0 && bytes > 0 ? fmt::format("{} MiB", bytes / kMiB) : fmt::format("{} bytes", bytes);
}

// The first `bytes` of `text`, back to the start of the character the cut falls in.
xstd::SharedString cut_text(const xstd::SharedString& text, std::size_t bytes) {
  const std::string_view view = text.view();
  while (bytes > 0 && bytes < view.size() && (static_cast<unsigned char>(view[bytes]) & 0xC0) == 0x80) --bytes;
  return xstd::SharedString(view.substr(0, bytes));
}

// A source's items with their text counted against a bound: the item that
// passes it is cut there, the error follows, and the source goes.
class TextBound final : public ResponseSource {
 public:
  TextBound(std::unique_ptr<ResponseSource> source, std::size_t max_text_bytes)
      : source_(std::move(source)), left_(max_text_bytes), bound_(max_text_bytes) {}

  ItemPoll poll_next(const zuda::future::Waker& waker) override {
    if (!source_) {
      if (!reached_) return NextItem();
      reached_ = false;
      return NextItem(std::in_place, std::unexpected(cut_short(fmt::format("it reached the limit of {}",
                                                                             shown_bound(bound_)))));
    }
    ItemPoll polled = source_->poll_next(waker);
    if (polled && *polled && **polled && (**polled)->content) {
      if (!take_text(*(**polled)->content)) {
        reached_ = true;
        source_.reset();
      }
    }
    return polled;
  }

 private:
  // Counts the text of `content`; false, with the content cut where the
  // bound is, when it passes the bound.
  bool take_text(api::Content& content) {
    if (auto* text = std::get_if<xstd::SharedString>(&content.form())) return take(*text);
    auto& parts = std::get<api::Content::Parts>(content.form());
    for (auto part = parts.begin(); part != parts.end(); ++part) {
      auto* text = std::get_if<api::Text>(&*part);
      if (text == nullptr || take(text->text)) continue;
      parts.erase(part + 1, parts.end());
      return false;
    }
    return true;
  }

  // Counts `text`; false, with the text cut to what is left, when it passes the bound.
  bool take(xstd::SharedString& text) {
    if (text.size() <= left_) {
      left_ -= text.size();
      return true;
    }
    text = cut_text(text, left_);
    left_ = 0;
    return false;
  }

  std::unique_ptr<ResponseSource> source_;  // none once the bound is passed
  std::size_t left_;
  std::size_t bound_;
  bool reached_ = false;  // the bound's error is due
};

}  // namespace

ResponseStream::ResponseStream(std::unique_ptr<ResponseSource> source, std::size_t max_text_bytes) {
  if (!source) xlog::fatal("a ResponseStream needs a source");
  source_ = std::make_unique<TextBound>(std::move(source), max_text_bytes);
}

}  // namespace ai::provider
