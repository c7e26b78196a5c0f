#pragma once

// Google AI's harm categories and probabilities: the safety settings of a
// request name categories, the safety ratings of a reply name both.
//
// The service adds categories over time, and one unknown name must not make
// a reply event unreadable (its text would be lost), so reading takes any
// string it does not know as the Unspecified value. Anything other than a
// string still fails. Writing gives the names below.

#include <cstdint>
#include <type_traits>

#include "xstd/json/codec.h"
#include "xstd/json/schema.h"

namespace ai::google_ai {

enum class HarmCategory : std::uint8_t {
  Unspecified,
  Derogatory,
  Toxicity,
  Violence,
  Sexual,
  Medical,
  Dangerous,
  Harassment,
  HateSpeech,
  SexuallyExplicit,
  DangerousContent,
};

enum class HarmProbability : std::uint8_t { Unspecified, Negligible, Low, Medium, High };

inline constexpr auto harm_category_names = xstd::json::enumeration<HarmCategory>({
    {HarmCategory::Unspecified, "HARM_CATEGORY_UNSPECIFIED"},
    {HarmCategory::Derogatory, "HARM_CATEGORY_DEROGATORY"},
    {HarmCategory::Toxicity, "HARM_CATEGORY_TOXICITY"},
    {HarmCategory::Violence, "HARM_CATEGORY_VIOLENCE"},
    {HarmCategory::Sexual, "HARM_CATEGORY_SEXUAL"},
    {HarmCategory::Medical, "HARM_CATEGORY_MEDICAL"},
    {HarmCategory::Dangerous, "HARM_CATEGORY_DANGEROUS"},
    {HarmCategory::Harassment, "HARM_CATEGORY_HARASSMENT"},
    {HarmCategory::HateSpeech, "HARM_CATEGORY_HATE_SPEECH"},
    {HarmCategory::SexuallyExplicit, "HARM_CATEGORY_SEXUALLY_EXPLICIT"},
    {HarmCategory::DangerousContent, "HARM_CATEGORY_DANGEROUS_CONTENT"},
});

inline constexpr auto harm_probability_names = xstd::json::enumeration<HarmProbability>({
    {HarmProbability::Unspecified, "HARM_PROBABILITY_UNSPECIFIED"},
    {HarmProbability::Negligible, "NEGLIGIBLE"},
    {HarmProbability::Low, "LOW"},
    {HarmProbability::Medium, "MEDIUM"},
    {HarmProbability::High, "HIGH"},
});

namespace detail {

// An enumeration read leniently: an unknown string is `fallback`.
template <typename E, auto& names, E fallback>
struct OpenEnumerationCodec {
  using Names = xstd::json::EnumerationCodec<E, names>;

  static xstd::json::Status read(xstd::json::Node node, E& out) {
    auto status = Names::read(node, out);
    if (!status && node.is_string()) {
      out = fallback;
      return {};
    }
    return status;
  }

  static void write(xstd::json::Writer& writer, E value) { Names::write(writer, value); }
};

}  // namespace detail

}  // namespace ai::google_ai

template <>
struct xstd::json::Codec<ai::google_ai::HarmCategory>
    : ai::google_ai::detail::OpenEnumerationCodec<ai::google_ai::HarmCategory, ai::google_ai::harm_category_names,
                                                  ai::google_ai::HarmCategory::Unspecified> {};

template <>
struct xstd::json::Codec<ai::google_ai::HarmProbability>
    : ai::google_ai::detail::OpenEnumerationCodec<ai::google_ai::HarmProbability,
                                                  ai::google_ai::harm_probability_names,
                                                  ai::google_ai::HarmProbability::Unspecified> {};
