#include <gtest/gtest.h>

#include <unordered_set>

#include "xstd/type_id.h"

namespace xstd {
namespace {

struct Named {
  static constexpr std::string_view type_name = "lomira_ai_chat::app_state::AppState";
};
struct Unnamed {};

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

TEST(TypeId, IdentityIgnoresQualifiersAndSeparatesTypes) {
  EXPECT_EQ(TypeId::of<const Named&>(), TypeId::of<Named>());
  EXPECT_NE(TypeId::of<Named>(), TypeId::of<Unnamed>());
  std::unordered_set<TypeId> ids{TypeId::of<Named>(), TypeId::of<Unnamed>(), TypeId::of<Named>()};
  EXPECT_EQ(ids.size(), 2u);
}

}  // namespace
}  // namespace xstd
