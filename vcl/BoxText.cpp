#include "vcl/BoxText.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "platform/TextCodec.h"

namespace vcl {
namespace {

constexpr std::string_view kEllipsis = "…";

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Where each unit of `line` begins, and at the end its size. A unit is a
// character, an escape "\xNN", or a byte that begins no valid UTF-8
// sequence.
std::vector<std::size_t> UnitStarts(std::string_view line) {
  std::vector<std::size_t> starts;
  std::size_t pos = 0;
  while (pos < line.size()) {
    starts.push_back(pos);
    if (line.size() - pos >= 4 && line[pos] == '\\' && line[pos + 1] == 'x' &&
        IsHexDigit(line[pos + 2]) && IsHexDigit(line[pos + 3])) {
      pos += 4;
    } else {
      platform::NextUtf8(line, pos);
    }
  }
  starts.push_back(line.size());
  return starts;
}

// `line` broken into pieces, each as many units as fit and at least one.
std::vector<std::string> Wrap(std::string_view line, const LineWidth& width, int maxWidth) {
  const std::vector<std::size_t> starts = UnitStarts(line);
  const std::size_t units = starts.size() - 1;
  std::vector<std::string> pieces;
  for (std::size_t first = 0; first < units;) {
    // The most units from `first` on that fit, by halving: a longer piece
    // is never narrower than the piece it begins with.
    std::size_t low = first + 1, high = units;
    while (low < high) {
      const std::size_t mid = low + (high - low + 1) / 2;
      if (width(line.substr(starts[first], starts[mid] - starts[first])) <= maxWidth) {
        low = mid;
      } else {
        high = mid - 1;
      }
    }
    pieces.emplace_back(line.substr(starts[first], starts[low] - starts[first]));
    first = low;
  }
  return pieces;
}

// `line` in at most `lines` pieces, with its middle cut out: as much of its
// beginning and as much of its end as go, the same number of units of each.
std::vector<std::string> CutInTheMiddle(std::string_view line, const LineWidth& width, int maxWidth,
                                        std::size_t lines) {
  const std::vector<std::size_t> starts = UnitStarts(line);
  const std::size_t units = starts.size() - 1;
  auto keeping = [&](std::size_t kept) {
    std::string cut(line.substr(0, starts[kept]));
    cut += kEllipsis;
    cut += line.substr(starts[units - kept]);
    return cut;
  };
  // At least one unit is left out, or there would be nothing to cut.
  std::size_t low = 0, high = units > 0 ? (units - 1) / 2 : 0;
  while (low < high) {
    const std::size_t mid = low + (high - low + 1) / 2;
    if (Wrap(keeping(mid), width, maxWidth).size() <= lines) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  return Wrap(keeping(low), width, maxWidth);
}

}  // namespace

std::string FitBoxText(std::string_view text, const LineWidth& width, int maxWidth, int maxLines) {
  std::vector<std::string_view> lines;
  for (std::size_t pos = 0;;) {
    const std::size_t end = text.find('\n', pos);
    lines.push_back(text.substr(pos, end == std::string_view::npos ? end : end - pos));
    if (end == std::string_view::npos) break;
    pos = end + 1;
  }
  std::vector<bool> fits;
  for (std::string_view line : lines) fits.push_back(width(line) <= maxWidth);
  const auto fitting = static_cast<std::size_t>(std::count(fits.begin(), fits.end(), true));
  if (fitting == lines.size()) return std::string(text);

  // The lines left over are shared out among the lines that are too wide.
  const std::size_t room = static_cast<std::size_t>(std::max(maxLines, 0));
  const std::size_t left = room > fitting ? room - fitting : 0;
  const std::size_t each = std::max<std::size_t>(1, left / (lines.size() - fitting));
  std::string fitted;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) fitted += '\n';
    if (fits[i]) {
      fitted += lines[i];
      continue;
    }
    std::vector<std::string> pieces = Wrap(lines[i], width, maxWidth);
    if (pieces.size() > each) pieces = CutInTheMiddle(lines[i], width, maxWidth, each);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      if (p > 0) fitted += '\n';
      fitted += pieces[p];
    }
  }
  return fitted;
}

}  // namespace vcl
