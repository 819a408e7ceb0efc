// Sound out through the system's own mixer: PulseAudio's client library on
// Linux (PipeWire serves it too), waveOut on Windows. The samples are pulled
// a piece at a time on the output's own thread, so that what plays is never
// held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vcl {

struct AudioFormat {
  unsigned Channels = 1;
  unsigned Rate = 22050;
};

class AudioOutput {
 public:
  // Fills `into` with up to `samples` samples (all channels, interleaved),
  // on the output's thread; fewer only at the end, 0 when there are no more.
  using Pull = std::function<std::size_t(std::int16_t* into, std::size_t samples)>;

  virtual ~AudioOutput() = default;
  // Starts playing what `pull` gives, after stopping what played; false,
  // with the system's reason, when the system will not play it.
  virtual bool Play(const AudioFormat& format, Pull pull, std::string& reason) = 0;
  // Silent at once; `pull` is not called once this returns.
  virtual void Stop() = 0;
  // Whether a sound is playing: false once the last sample has played.
  virtual bool Playing() = 0;
  // The sample frames heard since Play, as far as the system knows.
  virtual std::uint64_t PlayedFrames() = 0;
};

// The system's output; nothing, with the reason, when there is no sound
// server or device to play through.
std::unique_ptr<AudioOutput> OpenAudioOutput(std::string& reason);

}  // namespace vcl
