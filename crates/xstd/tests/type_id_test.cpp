#include <gtest/gtest.h>

#include <unordered_set>

#include "xstd/type_id.h"

namespace xstd {
namespace {

struct Named {
  static constexpr std::string_view type_name = "lomira_ai_chat::app_state::AppState";
};
struct Unnamed {};

template <typename A, typename B>
struct Pair {
  static constexpr std::string_view type_name = template_type_name<"xstd::pair::Pair", A, B>();
};

static_assert(DeclaresTypeName<Named>);
static_assert(!DeclaresTypeName<Unnamed>);

}  // namespace
}  // namespace xstd

template <>
struct xstd::TypeName<int> {
  static constexpr std::string_view value = "i32";
};

namespace xstd {
namespace {

TEST(TypeId, DeclaredNamesWinOverTheCompilersSpelling) {
  EXPECT_EQ(TypeId::of<Named>().name(), "lomira_ai_chat::app_state::AppState");
  EXPECT_EQ(TypeId::of<int>().name(), "i32");
  EXPECT_EQ(TypeId::of<Unnamed>().name(), "xstd::{anonymous}::Unnamed");
}

TEST(TypeId, TemplateNamesShowTheirArgumentsNames) {
  EXPECT_EQ((TypeId::of<Pair<Named, int>>().name()), "xstd::pair::Pair<lomira_ai_chat::app_state::AppState,i32>");
  EXPECT_EQ((template_type_name<"Outer", Pair<int, int>>()), "Outer<xstd::pair::Pair<i32,i32>>");
}

TEST(TypeId, IdentityIgnoresQualifiersAndSeparatesTypes) {
  EXPECT_EQ(TypeId::of<const Named&>(), TypeId::of<Named>());
  EXPECT_NE(TypeId::of<Named>(), TypeId::of<Unnamed>());
  std::unordered_set<TypeId> ids{TypeId::of<Named>(), TypeId::of<Unnamed>(), TypeId::of<Named>()};
  EXPECT_EQ(ids.size(), 2u);
}

}  // namespace
}  // namespace xstd
