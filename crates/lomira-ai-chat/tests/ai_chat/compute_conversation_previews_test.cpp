// The sidebar's list: what a search keeps and in which order the entries
// stand, as a table of preview lists and search texts.

#include "lomira_ai_chat/ai_chat/ai_chat_sidebar/compute_conversation_previews.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lomira_ai_chat::ai_chat::ai_chat_sidebar {
namespace {

using xmodels::ConversationPreview;

// Checks which conversation previews a search keeps, in what order, and with what scores. Each
// test writes its input as Entry rows, previews() turns them into records, and the search function
// runs on those. The table test compares only the returned ids, through shown_ids(), while the
// second test reads the scores directly.
struct Entry {
  std::int64_t id;
  std::optional<std::string> name;
  bool temporary = false;
  bool starred = false;
};

std::vector<ConversationPreview> previews(const std::vector<Entry>& entries) {
  std::vector<ConversationPreview> list;
  for (const Entry& entry : entries) {
    ConversationPreview preview{.id = entry.id};
    // Assigned only when present, so an entry without a name keeps the record's default.
    if (entry.name) preview.name = xstd::SharedString(*entry.name);
    // An absent flag and a false one both count as false.
    if (entry.temporary) preview.is_temporary = true;
    if (entry.starred) preview.is_pinned = true;
    list.push_back(preview);
  }
  return list;
}

// Ids stay in the order the search returned them, so comparing them checks filtering and sorting
// together.
std::vector<std::int64_t> shown_ids(const std::vector<Entry>& entries, std::string_view search) {
  std::vector<std::int64_t> ids;
  for (const ConversationPreview& preview : conversation_previews_from_search_text(previews(entries), search)) {
    ids.push_back(preview.id);
  }
  return ids;
}

TEST(ComputeConversationPreviews, KeepsAndOrdersTheEntriesAsTheSearchAsks) {
  // With no search this gives 6 (both flags), 4 (temporary), 2 (starred), then 1, 3, 5 as listed.
  const std::vector<Entry> mixed = {
      {1, "Plain one"}, {2, "Starred", false, true}, {3, std::nullopt}, {4, "Temporary", true, false},
      {5, "Plain two"}, {6, "Both", true, true},
  };
  // "ba" holds both letters of "ab" in the wrong order; "a-b" has them in order with a gap, which
  // still matches.
  const std::vector<Entry> names = {{1, "ba"}, {2, "a-b"}, {3, std::nullopt}};
  const std::vector<Entry> cases_of_b = {{1, "ab"}, {2, "AB"}};
  const std::vector<Entry> scores = {
      {1, "xaxb"},               // a weak match, unstarred
      {2, "ab"},                 // the best match, unstarred
      {3, "a zz b", false, true},  // a weak match, starred
      {4, "xa xb", true, false},   // temporary
  };
  struct Case {
    const char* what;
    // A reference to one of the lists above, which must outlive the table.
    const std::vector<Entry>& list;
    const char* search;
    std::vector<std::int64_t> ids;
  };
  const Case cases[] = {
      {"empty: temporary, then starred, then the list's order", mixed, "", {6, 4, 2, 1, 3, 5}},
      {"spaces alone act as an empty search", mixed, "  \t ", {6, 4, 2, 1, 3, 5}},
      {"in-order characters only; no name never matches", names, "ab", {2}},
      {"trimmed before matching", names, "  ab ", {2}},
      {"a capital asks for its case", cases_of_b, "AB", {2}},
      {"temporary, then starred, before a better score", scores, "ab", {4, 3, 2, 1}},
      {"nothing matches", mixed, "qqq", {}},
  };
  for (const Case& c : cases) EXPECT_THAT(shown_ids(c.list, c.search), ::testing::ElementsAreArray(c.ids)) << c.what;
}

TEST(ComputeConversationPreviews, ASearchKeepsItsScoresAndAnEmptyOneLeavesThemAsRead) {
  // The weaker match is listed first, so finding id 2 in front proves the result was reordered.
  const auto found = conversation_previews_from_search_text(previews({{1, "xaxb"}, {2, "ab"}}), "ab");
  // Stops the test here on a wrong size, before the indexing below.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].id, 2);
  EXPECT_GT(found[0].score, found[1].score);
  for (const auto& preview : conversation_previews_from_search_text(previews({{1, "ab"}}), "")) {
    // previews() sets no score, so 0 is the record's initial value.
    EXPECT_EQ(preview.score, 0);
  }
}

}  // namespace
}  // namespace lomira_ai_chat::ai_chat::ai_chat_sidebar
