#include "vcl/StandInFace.h"

#include <algorithm>

namespace vcl {

std::optional<std::size_t> BestStandIn(const std::vector<std::vector<TextFit>>& faces) {
  std::optional<std::size_t> best;
  long long bestOverflow = 0, bestFill = 0;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    long long overflow = 0, fill = 0;
    for (const TextFit& text : faces[i]) {
      overflow += std::max(0, text.Width - text.Room);
      fill += std::min(text.Width, text.Room);
    }
    if (!best || overflow < bestOverflow || (overflow == bestOverflow && fill > bestFill)) {
      best = i;
      bestOverflow = overflow;
      bestFill = fill;
    }
  }
  return best;
}

}  // namespace vcl
