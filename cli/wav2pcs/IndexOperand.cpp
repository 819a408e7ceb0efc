/*
 * Splits INDEX=FILE at its first '=': 12=a.wav becomes Index 12 and Path a.wav, while a=1.wav,
 * =a.wav and 12.wav are left alone.
 */
#include "cli/wav2pcs/IndexOperand.h"

#include <cstdint>

namespace cli::wav2pcs {

std::string TakeIndexOperand(engine::ReplacementSource& source) {
  const std::string operand = source.Path;
  const std::size_t equals = operand.find('=');
  if (equals == std::string::npos || equals == 0 ||
      operand.find_first_not_of("0123456789") != equals) {
    return {};
  }
  const std::string digits = operand.substr(0, equals);
  // The length is tested first, as ten digits always fit std::stoull and a longer run could make
  // it throw. 4294967295 passes, 4294967296 is refused.
  if (digits.size() > 10 || std::stoull(digits) > 0xFFFFFFFFull) {
    return "no entry index '" + digits + "'";
  }
  source.Path = operand.substr(equals + 1);
  source.Index = static_cast<std::uint32_t>(std::stoull(digits));
  if (source.Path.empty()) return "no file after '" + operand + "'";
  return {};
}

}  // namespace cli::wav2pcs
