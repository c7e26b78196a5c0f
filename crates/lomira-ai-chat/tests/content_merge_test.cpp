/*
 * Checks how pieces of a streamed reply grow a message's content and how a thread passes them to
 * the right message. The merge tests work on bare messages and compare contents through a one-line
 * rendering, so an expected value in a table is a plain string. The thread tests need an app,
 * because a thread keeps its messages in entities that are read and changed through it. Two tests
 * hold on to earlier copies of a content to prove that appending does not reach back into them.
 */
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/api/content.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "lomira_ai_chat/xmodels/thread.h"
#include "xlog/testing/log_capture.h"
#include "xruntime/testing/loop_app.h"
#include "zuda/app/app_templates.h"

namespace lomira_ai_chat::xmodels {
namespace {

using ai::api::Base64File;
using ai::api::Content;
using ai::api::Part;
using ai::api::Text;
using ::testing::ElementsAre;

Part text(std::string_view value) { return Text{xstd::SharedString(value)}; }
Part image(std::string_view data) { return Base64File{xstd::SharedString(data)}; }
Content parts(std::vector<Part> list) { return ai::api::content_from_parts(std::move(list)); }
Content whole(std::string_view value) { return Content(xstd::SharedString(value)); }

// A content as one line: a text as "text", parts as [text, <b64:data>].
std::string shown(const std::optional<Content>& content) {
  // An absent content and an empty text must differ here: the first shows as none, the second as a
  // pair of quotes.
  if (!content) return "none";
  if (const auto* value = std::get_if<xstd::SharedString>(&content->form())) return fmt::format("\"{}\"", *value);
  std::vector<std::string> items;
  for (const auto& part : std::get<Content::Parts>(content->form())) {
    if (const auto* t = std::get_if<Text>(&part)) {
      items.push_back(t->text.to_string());
    } else if (const auto* b = std::get_if<Base64File>(&part)) {
      items.push_back(fmt::format("<b64:{}>", b->base64));
    } else {
      items.push_back("<other>");
    }
  }
  return fmt::format("[{}]", fmt::join(items, ", "));
}

struct MergeCase {
  std::string_view label;
  std::optional<Content> start;
  std::vector<Content> added;
  std::string_view expected;
};

TEST(ContentMerge, ReplyPiecesMergeIntoTheMessage) {
  const MergeCase cases[] = {
      {"two texts into none", std::nullopt, {whole("a"), whole("b")}, "\"ab\""},
      {"parts into a text", whole("a"), {parts({text("b"), image("B64"), text("c")})}, "[ab, <b64:B64>, c]"},
      {"text after a non-text part", parts({text("x"), image("B64")}), {whole("y")}, "[x, <b64:B64>, y]"},
      {"empty parts into none", std::nullopt, {parts({})}, "none"},
      {"empty text into none", std::nullopt, {whole("")}, "\"\""},
      {"a part into none", std::nullopt, {parts({image("I")})}, "[<b64:I>]"},
      {"a part into an empty text", whole(""), {parts({image("I")})}, "[, <b64:I>]"},
      {"empty text after a non-text part", parts({image("I")}), {whole("")}, "[<b64:I>, ]"},
      {"text into an empty list", parts({}), {whole("t")}, "[t]"},
      {"texts around parts", whole("a"),
       {whole("b"), parts({text("c"), image("I"), text("d")}), whole("e"), parts({image("J")}), whole("")},
       "[abc, <b64:I>, de, <b64:J>, ]"},
      {"an empty text between parts", parts({image("I")}), {whole(""), parts({image("J")})},
       "[<b64:I>, , <b64:J>]"},
  };
  for (const auto& c : cases) {
    Message one_by_one{.content = c.start};
    for (const auto& piece : c.added) one_by_one.add_content_(piece);
    EXPECT_EQ(shown(one_by_one.content), c.expected) << c.label;
    // Pieces that arrived together merge to the same content.
    Message together{.content = c.start};
    together.add_contents_(c.added);
    EXPECT_EQ(shown(together.content), c.expected) << c.label << " (together)";
  }
}

struct ReplaceCase {
  std::string_view label;
  std::optional<Content> start;
  std::size_t index;
  std::string_view expected;
};

// The index counts all parts, not just the texts, so 1 in [a, image] means the image and leaves
// the content alone. It matters only for a part list: an absent content or a plain text takes the
// new text with index 5 or 3 just the same.
TEST(ContentMerge, AnEditReplacesOnlyATextPartInRange) {
  const ReplaceCase cases[] = {
      {"none takes the text", std::nullopt, 5, "\"new\""},
      {"a text is replaced whatever the index", whole("old"), 3, "\"new\""},
      {"index on a text part", parts({text("a"), image("I")}), 0, "[new, <b64:I>]"},
      {"index on a non-text part", parts({text("a"), image("I")}), 1, "[a, <b64:I>]"},
      {"index out of range", parts({text("a"), image("I")}), 2, "[a, <b64:I>]"},
  };
  for (const auto& c : cases) {
    Message message{.content = c.start};
    message.set_content_ix_text_(c.index, xstd::SharedString("new"));
    EXPECT_EQ(shown(message.content), c.expected) << c.label;
  }
}

TEST(ContentMerge, AppendingMakesANewTextAndLeavesOldCopiesAlone) {
  Message message{.content = whole("a")};
  // This copy may share its text with the message. If the append wrote into shared text, the copy
  // would show "ab" as well.
  const auto before = message.content;
  message.add_content_text_(xstd::SharedString("b"));
  EXPECT_EQ(shown(before), "\"a\"");
  EXPECT_EQ(shown(message.content), "\"ab\"");
}

// A reply's text grows piece after piece; the copies taken on the way (a
// view's, a store's) keep what they were, in a text content and in a part
// list that ends in text.
TEST(ContentMerge, StreamedPiecesLeaveEveryEarlierCopyAlone) {
  // The multi-byte characters make the text grow by uneven byte counts: after the first round it
  // reads é日0🙂, either as the whole content or as the last part behind the image.
  for (const auto& start : {whole("é"), parts({image("x"), text("é")})}) {
    Message message{.content = start};
    std::vector<std::pair<Content, std::string>> copies;
    for (int piece = 0; piece < 300; ++piece) {
      // The rendering is a string of its own, taken at the same moment as the copy, so it stays a
      // true record whatever later happens to the content.
      copies.emplace_back(*message.content, shown(message.content));
      std::vector<Content> arrived;
      arrived.push_back(whole(fmt::format("日{}", piece)));
      arrived.push_back(whole("🙂"));
      message.add_contents_(std::move(arrived));
    }
    // Compared only after all 300 rounds, so damage that a late append does to an early copy is
    // seen too.
    for (const auto& [copy, was] : copies) EXPECT_EQ(shown(copy), was);
  }
}

// One reply item for message 8, which starts with the provider id p1 and the text a. An absent
// field means that the item did not carry it.
struct ItemCase {
  std::string_view label;
  std::optional<std::string_view> provider_id;
  std::optional<Content> content;
  std::string_view expected_provider_id;
  std::string_view expected_content;
};

// Message 7 stands beside the addressed message 8 to show that the pieces do not spill over to a
// neighbour.
TEST(ThreadContent, ReplyItemsReachTheirMessageOnly) {
  const ItemCase cases[] = {
      {"id and content", "p2", whole("b"), "p2", "\"ab\""},
      {"id only: the last id wins", "p2", std::nullopt, "p2", "\"a\""},
      {"content only: the id stays", std::nullopt, whole("b"), "p1", "\"ab\""},
  };
  for (const auto& c : cases) {
    xruntime::testing::LoopApp f;
    f.update([&](zuda::App& app) {
      Thread thread{.id = 1, .message_vec_entity = zuda::model::VecEntity<Message>(app)};
      thread.message_vec_entity.add_entity_object(Message{.id = 7, .content = whole("other")}, app);
      thread.message_vec_entity.add_entity_object(
          Message{.id = 8, .provider_message_id = xstd::SharedString("p1"), .content = whole("a")}, app);
      std::optional<xstd::SharedString> id;
      if (c.provider_id) id = xstd::SharedString(*c.provider_id);
      std::vector<Content> contents;
      if (c.content) contents.push_back(*c.content);
      thread.add_message_content_(8, id, std::move(contents), app);
      // No message has the id 99: the item must be dropped without a new message being made for
      // it.
      thread.add_message_content_(99, xstd::SharedString("lost"), {whole("lost")}, app);

      const auto entity = thread.message_entity(8, app);
      ASSERT_TRUE(entity) << c.label;
      const Message& message = entity->read(app);
      EXPECT_EQ(message.provider_message_id, xstd::SharedString(c.expected_provider_id)) << c.label;
      EXPECT_EQ(shown(message.content), c.expected_content) << c.label;
      EXPECT_EQ(shown(thread.message_entity(7, app)->read(app).content), "\"other\"") << c.label;
      EXPECT_FALSE(thread.message_entity(99, app)) << c.label;
    });
  }
}

// The record must show the message before the merge: with b added to a, it holds "a" and not "ab".
TEST(ThreadContent, AReplyItemIsLoggedWithTheMessageAsItWas) {
  xlog::testing::LogCapture capture;
  xruntime::testing::LoopApp f;
  f.update([&](zuda::App& app) {
    Thread thread{.id = 1, .message_vec_entity = zuda::model::VecEntity<Message>(app)};
    thread.message_vec_entity.add_entity_object(Message{.id = 8, .thread_id = 1, .content = whole("a")}, app);
    thread.add_message_content_(8, xstd::SharedString("p"), {whole("b")}, app);
  });
  const auto records = capture.records();
  // Other code may log during the update as well, so the record is picked by its target.
  const auto line = std::find_if(records.begin(), records.end(), [](const auto& record) {
    return record.target == "lomira_ai_chat::xmodels::thread::thread";
  });
  ASSERT_NE(line, records.end());
  EXPECT_THAT(line->message, ::testing::StartsWith("provider_message_id=Some(\"p\"), message=Message {"));
  EXPECT_THAT(line->message, ::testing::HasSubstr("\"a\""));
  EXPECT_THAT(line->message, ::testing::Not(::testing::HasSubstr("\"ab\"")));
}

TEST(ThreadContent, AStoredThreadTakesTheTransientSettingsUnclamped) {
  xruntime::testing::LoopApp f;
  f.update([](zuda::App& app) {
    // The old model id and top_k are not set in the transient settings below, so the equality at
    // the end also proves that they are replaced and not carried over.
    Thread thread{.id = 4, .conversation_id = 2, .message_vec_entity = zuda::model::VecEntity<Message>(app),
                  .settings = {.model_id = xstd::SharedString("old"), .top_k = 9}};
    // Taken now because the thread is moved from below; it shows that the result still refers to
    // the same message list and not to a new one.
    const auto list = thread.message_vec_entity.entity().entity_id();
    const TransientThread transient{.provider_id = xstd::SharedString("p"),
                                    .reasoning_effort = ai::api::ReasoningEffort::High,
                                    .message_context_limit = 5,
                                    .system_prompt = xstd::SharedString("be brief"),
                                    .output_token_limit = 100,
                                    .temperature = 1.5,
                                    .presence_penalty = -3.0,
                                    .frequency_penalty = 0.2,
                                    .top_p = 0.9};
    // The temperature of 1.5 and the presence penalty of -3.0 must come through as they are.
    const Thread changed = std::move(thread).set_from_transient_thread(transient);
    EXPECT_EQ(changed.id, 4);
    EXPECT_EQ(changed.conversation_id, 2);
    EXPECT_EQ(changed.message_vec_entity.entity().entity_id(), list);
    EXPECT_EQ(changed.settings, transient);
  });
}

}  // namespace
}  // namespace lomira_ai_chat::xmodels
