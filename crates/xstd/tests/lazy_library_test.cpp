/*
 * Opens shared libraries by name at run time and looks functions up in them. Opening and lookup
 * each return a result that is tested before it is used, and the message of a failed one names the
 * library, and for a lookup also the function, that was asked for.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "xstd/lazy_library.h"

namespace xstd {
namespace {

using ::testing::HasSubstr;

TEST(LazyLibrary, FindsTheFunctionsOfALibraryOpenedOnDemand) {
  // The C library is always there, so opening it costs nothing new.
  const auto library = LazyLibrary::open("libc.so.6");
  ASSERT_TRUE(library.has_value()) << library.error().message();
  const auto length = XSTD_LAZY_FUNCTION(*library, strlen);
  ASSERT_TRUE(length.has_value()) << length.error().message();
  EXPECT_EQ((*length)("four"), 4u);
}

TEST(LazyLibrary, AMissingLibraryOrFunctionFailsNamingIt) {
  const auto missing = LazyLibrary::open("liblomira-not-installed.so.1");
  ASSERT_FALSE(missing.has_value());
  EXPECT_THAT(missing.error().message(), HasSubstr("liblomira-not-installed.so.1 could not be loaded: "));

  const auto library = LazyLibrary::open("libc.so.6");
  ASSERT_TRUE(library.has_value());
  // The lookup fails on the name, so the pointer type given here plays no part.
  const auto function = library->function<void (*)()>("lomira_no_such_function");
  ASSERT_FALSE(function.has_value());
  EXPECT_EQ(function.error().message(), "libc.so.6 has no function lomira_no_such_function");
}

}  // namespace
}  // namespace xstd
