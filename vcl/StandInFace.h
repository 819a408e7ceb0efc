// The choice of a face to stand in for one that a layout names and the
// system lacks, from measured text widths; the back end measures.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace vcl {

// One text of the layout drawn in one face: its width there and the width
// of its control in the layout, in pixels.
struct TextFit {
  int Width = 0;
  int Room = 0;
};

// Among the faces the system has, each given with the TextFit of every text
// that the layout draws in the missing face: the face whose texts overflow
// their controls the least, then the one whose texts come nearest to filling
// them (nearest to the look the layout was made with), then the first.
// Nothing when there is no face.
std::optional<std::size_t> BestStandIn(const std::vector<std::vector<TextFit>>& faces);

}  // namespace vcl
