/*
 * Declares C++ records for the tool objects exchanged with the Responses API and, beside each
 * type, a constexpr json_schema overload that tells the xstd::json codec how to read and write it.
 * Control starts at Tool, whose "type" value picks a record; that record's schema then names its
 * members, and their types bring in their own schemas. File search filters are the one recursive
 * branch: a compound holds further filters, told apart by shape instead of by tag. The
 * declarations hold no shared state, so the rules for a type sit entirely in its fields and its
 * schema.
 */
#pragma once

// The tools of an OpenAI Responses request, as the request offers them and as
// a reply repeats them: one JSON object each, "type" first.
//
//   "function"              FunctionTool
//   "file_search"           FileSearch (with its filters and ranking)
//   "computer_use_preview"  ComputerUse
//   "web_search_preview"    WebSearch
//   "image_generation"      ImageGeneration
//
// The request builder offers only ImageGeneration and WebSearch, each with
// every setting absent ({"type":"image_generation"}, {"type":"web_search_preview"});
// the other kinds are only ever read from a reply. Every record reads and
// writes through its xstd::json declaration below: unknown keys are skipped, a
// key met twice fails, enumerations read exactly their strings.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ai/provider/unknown_type.h"
#include "xstd/json/codec.h"
#include "xstd/json/schema.h"
#include "xstd/json/value.h"
#include "xstd/shared_string.h"
#include "xstd/shared_string_json.h"

namespace ai::responses_api {

// ---- function -----------------------------------------------------------------

struct FunctionTool {
  xstd::SharedString name = {};
  // The JSON schema of the arguments, kept as it came; null reads as null.
  xstd::json::Value parameters = {};
  // The false here is only the value of a FunctionTool built in code. The schema gives the member
  // no or_default(), so "strict" has to be present when a tool is read.
  bool strict = false;
  // Written as null when absent.
  std::optional<xstd::SharedString> description = {};
};

constexpr auto json_schema(std::type_identity<FunctionTool>) {
  using namespace xstd::json;
  // "type" is not listed because Tool's schema supplies it. null_when_absent() sets description
  // apart from the other optionals in these records, whose keys are left out when empty: a
  // function without one goes out with "description": null.
  return record(member("name", &FunctionTool::name), member("parameters", &FunctionTool::parameters),
                member("strict", &FunctionTool::strict),
                member("description", &FunctionTool::description).null_when_absent());
}

// ---- web search ---------------------------------------------------------------

enum class SearchContextSize : std::uint8_t { Low, High, Medium };

constexpr auto json_schema(std::type_identity<SearchContextSize>) {
  // The table serves both directions, so a new enumerator needs a row here as well. Unlike Tool,
  // an enumeration has no fallback value for a string it does not list.
  return xstd::json::enumeration<SearchContextSize>(
      {{SearchContextSize::Low, "low"}, {SearchContextSize::High, "high"}, {SearchContextSize::Medium, "medium"}});
}

enum class UserLocationType : std::uint8_t { Approximate };

constexpr auto json_schema(std::type_identity<UserLocationType>) {
  // With a single row this works as a check on a constant: a location whose "type" is anything but
  // "approximate" does not read.
  return xstd::json::enumeration<UserLocationType>({{UserLocationType::Approximate, "approximate"}});
}

// The "type" here is an ordinary required member, not a tag that selects a record. Its default
// means a location built in code with no other field set is written as {"type":"approximate"}.
struct UserLocation {
  UserLocationType type = UserLocationType::Approximate;
  std::optional<xstd::SharedString> city = {};
  std::optional<xstd::SharedString> country = {};
  std::optional<xstd::SharedString> region = {};
  std::optional<xstd::SharedString> timezone = {};
};

constexpr auto json_schema(std::type_identity<UserLocation>) {
  using namespace xstd::json;
  return record(member("type", &UserLocation::type), member("city", &UserLocation::city),
                member("country", &UserLocation::country), member("region", &UserLocation::region),
                member("timezone", &UserLocation::timezone));
}

struct WebSearch {
  std::optional<SearchContextSize> search_context_size = {};
  std::optional<UserLocation> user_location = {};
};

constexpr auto json_schema(std::type_identity<WebSearch>) {
  using namespace xstd::json;
  // Both members are optional, so a web search tool carrying nothing but its "type" reads with
  // both empty and writes back the same way.
  return record(member("search_context_size", &WebSearch::search_context_size),
                member("user_location", &WebSearch::user_location));
}

// ---- computer use -------------------------------------------------------------

enum class Environment : std::uint8_t { Mac, Ubuntu, Browser, Windows };

constexpr auto json_schema(std::type_identity<Environment>) {
  return xstd::json::enumeration<Environment>({{Environment::Mac, "mac"},
                                               {Environment::Ubuntu, "ubuntu"},
                                               {Environment::Browser, "browser"},
                                               {Environment::Windows, "windows"}});
}

struct ComputerUse {
  std::uint64_t display_height = 0;
  std::uint64_t display_width = 0;
  Environment environment = Environment::Browser;
};

constexpr auto json_schema(std::type_identity<ComputerUse>) {
  using namespace xstd::json;
  return record(member("display_height", &ComputerUse::display_height),
                member("display_width", &ComputerUse::display_width),
                member("environment", &ComputerUse::environment));
}

// ---- file search --------------------------------------------------------------

enum class ComparisonFilterType : std::uint8_t { Equals, NotEqual, GreaterThan, GreaterThanOrEqual, LessThan, LessThanOrEqual };

constexpr auto json_schema(std::type_identity<ComparisonFilterType>) {
  using T = ComparisonFilterType;
  // For example, {"key":"year","type":"gte","value":2020} gives GreaterThanOrEqual. None of these
  // strings is also a CompoundFilterType string, and the untagged filter union below relies on
  // that to keep the two shapes apart.
  return xstd::json::enumeration<T>({{T::Equals, "eq"},
                                     {T::NotEqual, "ne"},
                                     {T::GreaterThan, "gt"},
                                     {T::GreaterThanOrEqual, "gte"},
                                     {T::LessThan, "lt"},
                                     {T::LessThanOrEqual, "lte"}});
}

// A number (any JSON number; written as a float, so 2020 goes out as 2020.0),
// a boolean or a text, tried in that order.
class ComparisonFilterValue : public std::variant<double, bool, xstd::SharedString> {
 public:
  using variant::variant;
};

// The value stands bare in the JSON, with no wrapper or tag: 2020 becomes a double, true a bool
// and "2020" a text. Whole numbers beyond 2^53 lose precision as doubles, so 9007199254740993 is
// held as 9007199254740992.
constexpr auto json_schema(std::type_identity<ComparisonFilterValue>) { return xstd::json::untagged(); }

// Keep all three members required: FileSearchFilters tries this record first, and an object moves
// on to CompoundFilter only because it fails to read here.
struct ComparisonFilter {
  xstd::SharedString key = {};
  ComparisonFilterType type = ComparisonFilterType::Equals;
  ComparisonFilterValue value = {};
};

constexpr auto json_schema(std::type_identity<ComparisonFilter>) {
  using namespace xstd::json;
  return record(member("key", &ComparisonFilter::key), member("type", &ComparisonFilter::type),
                member("value", &ComparisonFilter::value));
}

enum class CompoundFilterType : std::uint8_t { And, Or };

constexpr auto json_schema(std::type_identity<CompoundFilterType>) {
  return xstd::json::enumeration<CompoundFilterType>({{CompoundFilterType::And, "and"}, {CompoundFilterType::Or, "or"}});
}

// Declared ahead because the two types contain each other. CompoundFilter can hold a std::vector
// of a type that is still incomplete, whereas holding one directly by value would need its size.
class FileSearchFilters;

// Filters combined with "and" or "or"; each is a comparison or again a compound.
struct CompoundFilter {
  // The schema sets no minimum length, so an empty list is still a compound.
  std::vector<FileSearchFilters> filters = {};
  CompoundFilterType type = CompoundFilterType::And;
};

constexpr auto json_schema(std::type_identity<CompoundFilter>) {
  using namespace xstd::json;
  return record(member("filters", &CompoundFilter::filters), member("type", &CompoundFilter::type));
}

// A comparison, or a compound nested to any depth. No tag: an object that
// reads as a whole comparison is one, even with "filters" beside it.
class FileSearchFilters : public std::variant<ComparisonFilter, CompoundFilter> {
 public:
  using variant::variant;
};

// Alternatives are tried in the variant's order.
// {"type":"and","filters":[{"key":"year","type":"gte","value":2020}]} fails as a comparison,
// having no "key" and an unlisted "type", and so reads as a compound; its one element then goes
// through this same schema and reads as a comparison.
constexpr auto json_schema(std::type_identity<FileSearchFilters>) { return xstd::json::untagged(); }

struct RankingOptions {
  xstd::SharedString ranker = {};
  float score_threshold = 0;
};

constexpr auto json_schema(std::type_identity<RankingOptions>) {
  using namespace xstd::json;
  return record(member("ranker", &RankingOptions::ranker),
                member("score_threshold", &RankingOptions::score_threshold));
}

struct FileSearch {
  std::vector<xstd::SharedString> vector_store_ids = {};
  // There is no state for "no filters". A default-built value holds the variant's first
  // alternative, a comparison with an empty key, Equals and the number 0.
  FileSearchFilters filters = {};
  // Holds 0 to 255 only; a wider range needs a wider type here.
  std::uint8_t max_num_results = 0;
  RankingOptions ranking_options = {};
};

constexpr auto json_schema(std::type_identity<FileSearch>) {
  using namespace xstd::json;
  return record(member("vector_store_ids", &FileSearch::vector_store_ids), member("filters", &FileSearch::filters),
                member("max_num_results", &FileSearch::max_num_results),
                member("ranking_options", &FileSearch::ranking_options));
}

// ---- image generation ---------------------------------------------------------

enum class ImageSize : std::uint8_t { _1024x1024, _1024x1536, _1536x1024, Auto };

constexpr auto json_schema(std::type_identity<ImageSize>) {
  // The enumerators begin with an underscore because a C++ name cannot start with a digit; the
  // JSON strings carry none.
  return xstd::json::enumeration<ImageSize>({{ImageSize::_1024x1024, "1024x1024"},
                                             {ImageSize::_1024x1536, "1024x1536"},
                                             {ImageSize::_1536x1024, "1536x1024"},
                                             {ImageSize::Auto, "auto"}});
}

enum class ImageQuality : std::uint8_t { Low, Medium, High, Auto };

constexpr auto json_schema(std::type_identity<ImageQuality>) {
  return xstd::json::enumeration<ImageQuality>({{ImageQuality::Low, "low"},
                                                {ImageQuality::Medium, "medium"},
                                                {ImageQuality::High, "high"},
                                                {ImageQuality::Auto, "auto"}});
}

enum class OutputFormat : std::uint8_t { Png, Webp, Jpeg };

constexpr auto json_schema(std::type_identity<OutputFormat>) {
  return xstd::json::enumeration<OutputFormat>(
      {{OutputFormat::Png, "png"}, {OutputFormat::Webp, "webp"}, {OutputFormat::Jpeg, "jpeg"}});
}

enum class BackgroundType : std::uint8_t { Transparent, Opaque, Auto };

constexpr auto json_schema(std::type_identity<BackgroundType>) {
  // Auto is a real setting, written as "auto". Leaving the optional in ImageGeneration empty is
  // different: the key is then not sent at all.
  return xstd::json::enumeration<BackgroundType>(
      {{BackgroundType::Transparent, "transparent"}, {BackgroundType::Opaque, "opaque"}, {BackgroundType::Auto, "auto"}});
}

enum class ModerationLevel : std::uint8_t { Auto, Low };

constexpr auto json_schema(std::type_identity<ModerationLevel>) {
  return xstd::json::enumeration<ModerationLevel>({{ModerationLevel::Auto, "auto"}, {ModerationLevel::Low, "low"}});
}

// A present mask with neither member is written {}.
struct InputImageMask {
  std::optional<std::string> image_url = {};
  std::optional<std::string> file_id = {};
};

constexpr auto json_schema(std::type_identity<InputImageMask>) {
  using namespace xstd::json;
  return record(member("image_url", &InputImageMask::image_url), member("file_id", &InputImageMask::file_id));
}

// Each setting is optional so that unset stays distinct from a zero or first enumerator:
// output_compression holding 0 is written as 0, while an empty one leaves no key. The two
// std::uint8_t counts can hold at most 255.
struct ImageGeneration {
  std::optional<BackgroundType> background = {};
  std::optional<InputImageMask> input_image_mask = {};
  std::optional<std::string> model = {};
  std::optional<ModerationLevel> moderation = {};
  std::optional<std::uint8_t> output_compression = {};
  std::optional<OutputFormat> output_format = {};
  std::optional<std::uint8_t> partial_images = {};
  std::optional<ImageQuality> quality = {};
  std::optional<ImageSize> size = {};
};

constexpr auto json_schema(std::type_identity<ImageGeneration>) {
  using namespace xstd::json;
  // Setting only quality to High and size to _1024x1024 adds "quality":"high" and
  // "size":"1024x1024" to the object and nothing else. A new field must also be named here, or it
  // is neither read nor written.
  return record(member("background", &ImageGeneration::background),
                member("input_image_mask", &ImageGeneration::input_image_mask),
                member("model", &ImageGeneration::model), member("moderation", &ImageGeneration::moderation),
                member("output_compression", &ImageGeneration::output_compression),
                member("output_format", &ImageGeneration::output_format),
                member("partial_images", &ImageGeneration::partial_images),
                member("quality", &ImageGeneration::quality), member("size", &ImageGeneration::size));
}

// ---- the union ----------------------------------------------------------------

// A reply may name kinds of tool the program never offers ("mcp",
// "code_interpreter", …): they read as UnknownType.
class Tool
    : public std::variant<FunctionTool, FileSearch, ComputerUse, WebSearch, ImageGeneration, provider::UnknownType> {
 public:
  using variant::variant;
};

constexpr auto json_schema(std::type_identity<Tool>) {
  using namespace xstd::json;
  // The tag alone decides which record reads the rest, so the order of these lines does not affect
  // the choice. A new kind needs both an alternative in Tool and a tag here; without the tag its
  // objects fall to otherwise(), as {"type":"mcp"} does, and the surrounding data can still be
  // read.
  return tagged("type", tag<FunctionTool>("function"), tag<FileSearch>("file_search"),
                tag<ComputerUse>("computer_use_preview"), tag<WebSearch>("web_search_preview"),
                tag<ImageGeneration>("image_generation"))
      .otherwise<provider::UnknownType>();
}

}  // namespace ai::responses_api
