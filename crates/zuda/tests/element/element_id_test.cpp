/*
 * Pins down when two ElementId values are equal, what debug text they print, and how
 * UniqueElementId builds on both as an ordered list of ids. Two tables drive the first tests:
 * pairs compared in both directions, and ids next to the exact text expected. A later test looks
 * inside ids with get_if to see whether a copied name still points at the same bytes. The list
 * tests then reuse the same kinds of id, so a change to one id's equality or text shows up there
 * as well.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "zuda/element/element_id.h"
#include "zuda/element/unique_element_id.h"

namespace zuda::element {
namespace {

// Index and version differ so that swapping them would show: the debug text prints the index
// first, 4v1, while the 64-bit form keeps the version in the high half, 1 * 2^32 + 4 = 4294967300.
// Changing either number means changing the expected texts below.
const entity::EntityId kEntity{.version = 1, .index = 4};
const xvalue::Uuid kUuid{{0x67, 0xe5, 0x50, 0x44, 0x10, 0xb1, 0x42, 0x6f, 0x92, 0x47, 0xbb, 0x68, 0x0e, 0x5f, 0xe0,
                          0xc8}};

xlog::Location location(std::string_view file, std::uint32_t line, std::uint32_t column) {
  return xlog::Location{file, line, column};
}

// One pair of ids; `what` is printed when a check on the pair fails.
struct EqualityCase {
  const char* what;
  ElementId a;
  ElementId b;
  // Also decides whether the two hashes are compared.
  bool equal;
};

TEST(ElementId, EqualityFollowsVariantAndPayload) {
  // Pairs expected to be equal differ in how they were made where that matters: a literal against
  // a std::string, an entity id against its 64-bit form, or a path with a doubled separator. Pairs
  // expected to differ often share their payload, such as index 4 and version 1 held by a view and
  // by a focus handle, so the variant itself must take part in the comparison.
  const std::vector<EqualityCase> cases = {
      {"static and owned names with one text", ElementId("row"), ElementId(std::string("row")), true},
      {"names with different texts", ElementId("row"), ElementId("column"), false},
      {"default and integer 0", ElementId(), ElementId(0u), true},
      {"integers", ElementId(7u), ElementId(8u), false},
      {"integer and name of its digits", ElementId(1u), ElementId("1"), false},
      {"view and focus handle with one index and version", ElementId(kEntity),
       ElementId::focus_handle(focus::FocusId{.index = 4, .version = 1}), false},
      {"views of one entity", ElementId(kEntity), ElementId(kEntity), true},
      {"named integer from an entity id and from its 64-bit form", ElementId("row", kEntity),
       ElementId("row", static_cast<std::size_t>(kEntity.as_u64())), true},
      {"named integers with other names", ElementId("row", 3u), ElementId("col", 3u), false},
      {"uuids", ElementId(kUuid), ElementId(kUuid), true},
      {"paths equal component by component", ElementId::path("a//b/c"), ElementId::path("a/b/c"), true},
      {"different paths", ElementId::path("a/b"), ElementId::path("a/c"), false},
      {"code locations of one place", ElementId::code_location(location("a.cpp", 3, 5)),
       ElementId::code_location(location("a.cpp", 3, 5)), true},
      {"code locations on one line and column of two files", ElementId::code_location(location("a.cpp", 3, 5)),
       ElementId::code_location(location("b.cpp", 3, 5)), false},
      {"named children of distinct but equal parents", ElementId::named_child(ElementId("list"), "item"),
       ElementId::named_child(ElementId(std::string("list")), "item"), true},
      {"named children of equal parents with other names", ElementId::named_child(ElementId("list"), "item"),
       ElementId::named_child(ElementId("list"), "other"), false},
      {"named children of different parents", ElementId::named_child(ElementId("list"), "item"),
       ElementId::named_child(ElementId("grid"), "item"), false},
  };
  for (const EqualityCase& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.what;
    // Run in both directions because equality must be symmetric.
    EXPECT_EQ(c.b == c.a, c.equal) << c.what;
    // Equal ids must hash alike or unordered containers would lose them. Unequal ids may collide,
    // so nothing is asked of their hashes. For "a//b/c" and "a/b/c" this means that the hash
    // cannot be taken over the raw path text.
    if (c.equal) {
      EXPECT_EQ(c.a.hash(), c.b.hash()) << c.what;
    }
  }
}

TEST(ElementId, DebugTextNamesTheVariantAndItsFields) {
  // Quotes inside a name come out escaped, and a named child prints its parent first, so nesting
  // reads from the outermost id inwards. A named integer made from an entity id prints the plain
  // number and no longer shows that it came from an entity.
  const std::vector<std::pair<ElementId, std::string>> cases = {
      {ElementId(kEntity), "View(EntityId(4v1))"},
      {ElementId(42u), "Integer(42)"},
      {ElementId("row"), "Name(\"row\")"},
      {ElementId(std::string("say \"hi\"")), "Name(\"say \\\"hi\\\"\")"},
      {ElementId(kUuid), "Uuid(67e55044-10b1-426f-9247-bb680e5fe0c8)"},
      {ElementId::focus_handle(focus::FocusId{.index = 3, .version = 1}), "FocusHandle(FocusId(3v1))"},
      {ElementId("row", 3u), "NamedInteger(\"row\", 3)"},
      {ElementId("row", kEntity), "NamedInteger(\"row\", 4294967300)"},
      {ElementId::path("/tmp/notes.txt"), "Path(\"/tmp/notes.txt\")"},
      {ElementId::code_location(location("src/a.cpp", 3, 5)),
       "CodeLocation(Location { file: \"src/a.cpp\", line: 3, column: 5 })"},
      {ElementId::named_child(ElementId::named_child(ElementId("list"), "row"), "cell"),
       "NamedChild(NamedChild(Name(\"list\"), \"row\"), \"cell\")"},
  };
  for (const auto& [id, text] : cases) EXPECT_EQ(id.debug_text(), text);
  // Whether a name is static or owned must not leak into its text.
  EXPECT_EQ(ElementId("row").debug_text(), ElementId(std::string("row")).debug_text());
}

TEST(ElementId, NamesKeepTheirFormAndCopiesShareThem) {
  const ElementId literal("row");
  EXPECT_FALSE(literal.get_if<ElementId::Name>()->name.is_shared());

  const ElementId owned(std::string("row"));
  // Has to be a real copy: with a reference, the pointer comparison below would hold trivially.
  const ElementId copy = owned;  // NOLINT(performance-unnecessary-copy-initialization)
  ASSERT_TRUE(owned.get_if<ElementId::Name>()->name.is_shared());
  // Compares addresses, not characters, so a copy that duplicated the text would fail here.
  EXPECT_EQ(copy.get_if<ElementId::Name>()->name.data(), owned.get_if<ElementId::Name>()->name.data());

  const ElementId child = ElementId::named_child(owned, "item");
  const ElementId child_copy = child;  // NOLINT(performance-unnecessary-copy-initialization)
  EXPECT_EQ(child_copy.get_if<ElementId::NamedChild>()->parent, child.get_if<ElementId::NamedChild>()->parent);
  EXPECT_EQ(child.tag(), ElementId::Tag::NamedChild);
}

TEST(UniqueElementId, EqualWhenTheirIdsAreEqualInOrder) {
  // `same` differs from this only in how the name is stored, `reordered` holds the same three ids
  // in another order, and `prefix` stops after the first two.
  const UniqueElementId path({ElementId(kEntity), ElementId("row"), ElementId(2u)});
  const UniqueElementId same({ElementId(kEntity), ElementId(std::string("row")), ElementId(2u)});
  const UniqueElementId reordered({ElementId(kEntity), ElementId(2u), ElementId("row")});
  const UniqueElementId prefix({ElementId(kEntity), ElementId("row")});

  EXPECT_EQ(path, same);
  EXPECT_EQ(path.hash(), same.hash());
  EXPECT_NE(path, reordered);
  EXPECT_NE(path, prefix);
  EXPECT_EQ(UniqueElementId(), UniqueElementId(std::vector<ElementId>{}));

  // `path` and `same` collapse into one key and `prefix` stays apart, so three insertions leave
  // two entries. This needs hash and equality to agree.
  const std::unordered_set<UniqueElementId> keys = {path, same, prefix};
  EXPECT_EQ(keys.size(), 2u);
}

TEST(UniqueElementId, DebugTextListsItsIds) {
  EXPECT_EQ(UniqueElementId({ElementId(kEntity), ElementId("row")}).debug_text(),
            "UniqueElementId([View(EntityId(4v1)), Name(\"row\")])");
  EXPECT_EQ(UniqueElementId().debug_text(), "UniqueElementId([])");
}

}  // namespace
}  // namespace zuda::element
