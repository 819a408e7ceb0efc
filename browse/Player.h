// One sound entry heard through the system's output: decoded a piece at a
// time as the output asks for it, from any sample frame on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/archive/Archive.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/extract/SoundReader.h"
#include "vcl/Audio.h"

namespace browse {

class Player {
 public:
  Player() = default;
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Plays the sound entry from `frame` on, after stopping what played.
  // False, with why, when nothing can be heard: no sound server or device
  // (the output is asked again at the next play), a format the system
  // refuses, or an entry whose codes cannot be read.
  bool Play(const engine::Archive& archive, const engine::IndexedEntry& entry, std::uint64_t frame,
            std::string& why);
  void Stop();
  // Whether the entry is still being heard.
  bool Playing();
  // Where it is, and how long it is, in sample frames.
  std::uint64_t Position();
  std::uint64_t Frames() const { return frames_; }
  unsigned Rate() const { return rate_; }
  // The entry that plays or played last, if any.
  bool HasEntry() const { return hasEntry_; }
  std::uint32_t Entry() const { return entry_; }

 private:
  std::unique_ptr<vcl::AudioOutput> output_;
  std::unique_ptr<engine::SoundReader> reader_;
  std::uint64_t start_ = 0, frames_ = 0, stoppedAt_ = 0;
  unsigned channels_ = 1, rate_ = 1;
  bool hasEntry_ = false;
  std::uint32_t entry_ = 0;
};

}  // namespace browse
