// A duration as every program shows it: seconds to the millisecond ("1.451"),
// in the listing, wav2pcs's dry run, its explanations and the browser. What
// stands for a sound without a rate is each one's own.
#pragma once

#include <string>

namespace messages {

std::string SecondsText(double seconds);

}  // namespace messages
