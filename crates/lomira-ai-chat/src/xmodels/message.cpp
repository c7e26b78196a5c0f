#include "lomira_ai_chat/xmodels/message.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "ai/api/content_json.h"
#include "lomira_ai_chat/xsql/iden.h"
#include "lomira_ai_chat/xsql/row.h"
#include "xmodels/debug_form.h"
#include "xstd/arc_cow.h"
#include "xstd/utf8.h"

namespace lomira_ai_chat::xmodels {

using xsql::Messages;
using xsql::get_iden;
using xsql::try_get_iden;

namespace {

// A REAL as SQLite writes it as text: always with a fraction or an exponent.
std::string real_text(double real) {
  std::string text = fmt::format("{}", real);
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

// The column is declared boolean, so another program may have stored an id
// made of digits as a number; ours are stored as BLOBs of their bytes, which
// SQLite never converts.
std::optional<xstd::SharedString> provider_message_id(const xdb::Row& row) {
  const auto index = row.find(name(Messages::ProviderMessageId));
  if (!index) return std::nullopt;
  const xdb::Value& value = row.value(*index);
  switch (value.storage_class()) {
    case xdb::StorageClass::Null:
      return std::nullopt;  // no id stored, as in memory: never the empty id
    case xdb::StorageClass::Integer:
      return xstd::SharedString(fmt::format("{}", value.integer()));
    case xdb::StorageClass::Real:
      return xstd::SharedString(real_text(value.real()));
    case xdb::StorageClass::Text:
      return xstd::SharedString(value.text());
    case xdb::StorageClass::Blob: {
      const auto& bytes = value.blob();
      return xstd::SharedString(std::string(bytes.begin(), bytes.end()));
    }
  }
  return std::nullopt;
}

// A JSON string in which nothing is escaped: its value is the bytes between
// its quotes. (The text is valid UTF-8: the row's decoding checked it.)
bool is_plain_json_string(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  return std::ranges::none_of(text.substr(1, text.size() - 2), [](char c) {
    return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
  });
}

// The stored JSON, or else the column text itself as a text content. A text
// content is stored as a JSON string; one without escapes - nearly all of
// them - is taken as it stands, without the JSON reader, since a long
// conversation reads thousands.
ai::api::Content content_from_column(std::string_view text) {
  if (is_plain_json_string(text)) return ai::api::Content(xstd::SharedString(text.substr(1, text.size() - 2)));
  if (auto content = ai::api::content_from_json(text)) return std::move(*content);
  return ai::api::Content(xstd::SharedString(text));
}

// The content column's text read in place: none for NULL, another storage
// class or bytes that are not UTF-8, as decoding it would give.
std::optional<std::string_view> content_text(const xdb::Row& row) {
  const auto index = row.find(name(Messages::Content));
  if (!index) return std::nullopt;
  const xdb::Value& value = row.value(*index);
  if (value.storage_class() != xdb::StorageClass::Text || !xstd::utf8::is_valid(value.text())) return std::nullopt;
  return value.text();
}

}  // namespace

xstd::Result<Message> message_from_row(const xdb::Row& row) {
  Message message;
  message.id = XTRY(get_iden<std::int64_t>(row, Messages::Id));
  message.thread_id = XTRY(get_iden<std::int64_t>(row, Messages::ThreadId));
  message.role = XTRY(xsql::get_iden_from_str<ai::api::Role>(row, Messages::Role)).value_or(ai::api::Role::User);
  message.is_pinned = try_get_iden<bool>(row, Messages::IsPinned);
  message.provider_message_id = provider_message_id(row);
  // A NULL content (a reply cleared for its regeneration) is no content,
  // never the empty text.
  if (const auto text = content_text(row)) message.content = content_from_column(*text);
  return message;
}

}  // namespace lomira_ai_chat::xmodels

fmt::format_context::iterator fmt::formatter<lomira_ai_chat::xmodels::Message>::format(
    const lomira_ai_chat::xmodels::Message& message, fmt::format_context& ctx) const {
  using lomira_ai_chat::xmodels::detail::shown;
  return fmt::format_to(ctx.out(),
                        "Message {{ id: {}, thread_id: {}, role: {}, provider_message_id: {}, content: {}, "
                        "is_pinned: {}, async_status: {} }}",
                        message.id, message.thread_id, message.role, shown(message.provider_message_id),
                        shown(message.content), shown(message.is_pinned), message.async_status);
}

namespace lomira_ai_chat::xmodels {

namespace {

// Copied once, straight into the new block: a streamed reply's text is
// joined with every piece, and a copy through a string would double that.
xstd::SharedString joined(const xstd::SharedString& head, const xstd::SharedString& tail) {
  return xstd::SharedString(xstd::TextBlock::concat({head.view(), tail.view()}));
}

// Pushes a part that is no text, by the content rule.
void push_part(std::optional<ai::api::Content>& content, ai::api::Part part) {
  if (!content) {
    content = ai::api::content_from_parts({std::move(part)});
    return;
  }
  content->add_part_(std::move(part));
}

}  // namespace

Message& Message::add_content_text_(xstd::SharedString text) {
  if (!content) {
    content = ai::api::Content(std::move(text));
    return *this;
  }
  auto& form = content->form();
  if (auto* whole = std::get_if<xstd::SharedString>(&form)) {
    *whole = joined(*whole, text);
    return *this;
  }
  auto& parts = std::get<ai::api::Content::Parts>(form);
  if (!parts.empty()) {
    if (auto* last = std::get_if<ai::api::Text>(&parts.back())) {
      last->text = joined(last->text, text);
      return *this;
    }
  }
  parts.emplace_back(ai::api::Text{std::move(text)});
  return *this;
}

Message& Message::add_content_(ai::api::Content added) {
  std::vector<ai::api::Content> one;
  one.push_back(std::move(added));
  return add_contents_(std::move(one));
}

Message& Message::add_contents_(std::vector<ai::api::Content> contents) {
  // The texts met since the last part that is no text, joined here first.
  std::string run;
  bool in_run = false;
  const auto end_run = [&] {
    if (!in_run) return;
    add_content_text_(xstd::SharedString(std::exchange(run, {})));
    in_run = false;
  };
  const auto add_text = [&](const xstd::SharedString& text) {
    run.append(text.view());
    in_run = true;
  };
  for (auto& added : contents) {
    auto& form = added.form();
    if (const auto* text = std::get_if<xstd::SharedString>(&form)) {
      add_text(*text);
      continue;
    }
    for (auto& part : std::get<ai::api::Content::Parts>(form)) {
      if (const auto* text = std::get_if<ai::api::Text>(&part)) {
        add_text(text->text);
      } else {
        end_run();
        push_part(content, std::move(part));
      }
    }
  }
  end_run();
  return *this;
}

Message& Message::set_content_ix_text_(std::size_t index, xstd::SharedString text) {
  if (!content || std::holds_alternative<xstd::SharedString>(content->form())) {
    content = ai::api::Content(std::move(text));
    return *this;
  }
  auto& parts = std::get<ai::api::Content::Parts>(content->form());
  if (index < parts.size()) {
    if (auto* part = std::get_if<ai::api::Text>(&parts[index])) part->text = std::move(text);
  }
  return *this;
}

}  // namespace lomira_ai_chat::xmodels
