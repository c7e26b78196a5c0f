// Whatever bytes a server sends as JSON, the reader ends: a document of at
// most one node per byte, or an error whose message stays short, and the
// typed readers the same. Seeded mutations of valid records, a fixed number
// of them (fewer under AddressSanitizer, which runs them in CI too).

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "xstd/json/schema.h"
#include "xstd/json/value.h"
#include "xstd/testing/mutations.h"

namespace xstd::json {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kInputs = 6'000;
#else
constexpr int kInputs = 40'000;
#endif

// The longest message an error may carry: its cause, a value's first 96
// characters and where it is.
constexpr std::size_t kMaxMessage = 400;

struct FuzzPart {
  std::string type;
  std::optional<std::string> text;
  std::vector<std::int64_t> indices;
  std::optional<double> score;
};

constexpr auto json_schema(std::type_identity<FuzzPart>) {
  return record(member("type", &FuzzPart::type), member("text", &FuzzPart::text), member("indices", &FuzzPart::indices),
                member("score", &FuzzPart::score));
}

struct FuzzDelta {
  std::string delta;
  std::uint32_t index = 0;
};
struct FuzzDone {
  std::vector<FuzzPart> parts;
  std::optional<Value> usage;
};

struct FuzzEvent : std::variant<FuzzDelta, FuzzDone> {
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<FuzzDelta>) {
  return record(member("delta", &FuzzDelta::delta), member("index", &FuzzDelta::index));
}
constexpr auto json_schema(std::type_identity<FuzzDone>) {
  return record(member("parts", &FuzzDone::parts), member("usage", &FuzzDone::usage));
}
constexpr auto json_schema(std::type_identity<FuzzEvent>) {
  return tagged("type", tag<FuzzDelta>("delta"), tag<FuzzDone>("done"));
}

const std::vector<std::string>& json_corpus() {
  static const std::vector<std::string> corpus = {
      R"({"type":"delta","delta":"Green tea, \"please\".\n","index":0})",
      R"({"type":"done","parts":[{"type":"text","text":"caf\u00e9 \ud83d\ude00","indices":[1,-2,3],"score":0.5}],)"
      R"("usage":{"input_tokens":12,"output":[true,false,null],"ratio":1e-7}})",
      R"([1, -0, 0.0, 1.5e308, -1.7976931348623157e308, 18446744073709551615, 18446744073709551616, -9223372036854775809])",
      R"({"a":{"b":{"c":{"d":[[[[{"e":"\/\b\f\n\r\t\\"}]]]]}}},"a":"again"})",
      R"("\ud800 lone \udc00 surrogates \u0000 NUL")",
      std::string(100, '[') + std::string(100, ']'),
      std::string(127, '[') + "0" + std::string(127, ']'),
      R"({"choices":[{"index":0,"delta":{"role":"assistant","content":"Hel"},"finish_reason":null}],"created":1760000000})",
  };
  return corpus;
}

std::size_t count_nodes(Node node) {
  std::size_t count = 1;
  if (node.is_array()) {
    for (const Node element : node.elements()) count += count_nodes(element);
  } else if (node.is_object()) {
    for (const Member member : node.members()) count += count_nodes(member.value());
  }
  return count;
}

template <typename T>
void expect_read_ends(const std::string& text, int input) {
  const auto read = from_str<T>(text);
  if (!read) {
    EXPECT_LE(read.error().message().size(), kMaxMessage) << "input " << input << ": " << text;
  }
}

TEST(JsonProperties, AnyBytesMakeADocumentOfAtMostANodePerByteOrAShortError) {
  testing::Mutator mutator(20'251'219, "{}[]\":,\\ .-+0123456789eEtrufalsn\n");
  for (int i = 0; i < kInputs; ++i) {
    const std::string text = mutator.next(json_corpus(), 1024);
    const auto document = Document::parse(text);
    if (document) {
      // Nesting is bounded (128), so walking the nodes recursively is too.
      ASSERT_LE(count_nodes(document->root()), text.size()) << "input " << i << ": " << text;
    } else {
      ASSERT_LE(document.error().message().size(), kMaxMessage) << "input " << i << ": " << document.error().message();
    }
    expect_read_ends<FuzzEvent>(text, i);
    expect_read_ends<Value>(text, i);
    expect_read_ends<std::vector<FuzzPart>>(text, i);
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace xstd::json
