// wav2pcs's INDEX=FILE operand: a replacement for the entry of that index,
// whatever its name.
#pragma once

#include <string>

#include "engine/rewrite/ReplacementMatch.h"

namespace cli::wav2pcs {

// An operand of digits, then '=', taken apart into the source's Index and
// Path. The problem with a malformed one, else empty; any other operand
// stays as it is.
std::string TakeIndexOperand(engine::ReplacementSource& source);

}  // namespace cli::wav2pcs
