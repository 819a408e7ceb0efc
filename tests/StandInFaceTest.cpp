#include <gtest/gtest.h>

#include "vcl/StandInFace.h"

namespace {

using FaceFits = std::vector<std::vector<vcl::TextFit>>;

TEST(StandInFace, FitsTheLayoutFirstAndFillsItBest) {
  struct Case {
    const char* What;
    FaceFits Faces;
    std::optional<std::size_t> Best;
  };
  // The prompt is 317 pixels wide in the layout, "変換" 71.
  const std::vector<Case> cases = {
      {"no face", {}, std::nullopt},
      {"the one that fits", {{{368, 317}}, {{319, 317}}, {{300, 317}}}, 2},
      {"of those that fit, the widest", {{{300, 317}}, {{316, 317}}, {{317, 317}}}, 2},
      {"none fits: the least overflow", {{{368, 317}}, {{319, 317}}}, 1},
      {"overflow adds up over the texts", {{{319, 317}, {30, 71}}, {{310, 317}, {80, 71}}}, 0},
      {"a tie: the first", {{{300, 317}}, {{300, 317}}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(vcl::BestStandIn(c.Faces), c.Best) << c.What;
}

}  // namespace
