// The commands a message suggests to convert a WAV file into one wav2pcs
// takes, written for the shell of the system the program runs on.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

// "Convert it with:\n  ffmpeg ...\nor: sox ...\n": each makes a 16-bit PCM
// copy at `rate` and `channels` beside `path`, then puts it in its place.
// Any file name is quoted so that the shell and the tools take it as one
// name, never as an option.
std::string ConversionCommands(const std::string& path, std::uint32_t rate, std::uint16_t channels);

}  // namespace cli
