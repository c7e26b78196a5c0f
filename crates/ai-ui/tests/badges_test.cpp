/*
 * Checks the icon sequence made from a model's input and output modalities: the inputs, an arrow,
 * then the outputs, each side in its given order. The arrow appears as soon as one side has an
 * entry, and two empty sides give no icons at all.
 */
#include "ai_ui/provider_model_select/badges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ai_ui::provider_model_select {
namespace {

using ai::api::Modality;
using ai_icons::Icon;

TEST(ModalityBadges, WhatAModelTakesAnArrowAndWhatItGives) {
  struct Case {
    std::vector<Modality> input;
    std::vector<Modality> output;
    std::vector<Icon> icons;
  };
  const Case cases[] = {
      {{Modality::Text, Modality::Image}, {Modality::Text}, {Icon::Text, Icon::Image, Icon::Arrow, Icon::Text}},
      {{Modality::Text}, {Modality::Image}, {Icon::Text, Icon::Arrow, Icon::Image}},
      {{}, {}, {}},  // no arrow either
      {{Modality::Text}, {}, {Icon::Text, Icon::Arrow}},
      {{}, {Modality::Image}, {Icon::Arrow, Icon::Image}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(modality_badge_icons(c.input, c.output), c.icons)
        << c.input.size() << " in, " << c.output.size() << " out";
  }
}

}  // namespace
}  // namespace ai_ui::provider_model_select
