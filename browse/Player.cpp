#include "browse/Player.h"

#include <algorithm>

#include "engine/extract/EntryConversion.h"

namespace browse {

Player::~Player() { Stop(); }

bool Player::Play(const engine::Archive& archive, const engine::IndexedEntry& entry,
                  std::uint64_t frame, std::string& why) {
  Stop();
  if (!output_) {
    output_ = vcl::OpenAudioOutput(why);
    if (!output_) return false;
  }
  const unsigned channels = std::max<unsigned>(1, entry.Format.Channels);
  reader_ = engine::SoundReader::Open(engine::ArchiveCodes(archive, entry), entry.CodeBytes());
  if (!reader_ || !reader_->Seek(frame * channels)) {
    reader_.reset();
    why = "the entry's codes cannot be read";
    return false;
  }
  hasEntry_ = true;
  entry_ = entry.Index;
  channels_ = channels;
  rate_ = std::max<unsigned>(1, entry.Format.SampleRate);
  frames_ = entry.Samples() / channels;
  start_ = std::min(frame, frames_);
  stoppedAt_ = start_;
  engine::SoundReader* reader = reader_.get();
  return output_->Play(
      {channels, entry.Format.SampleRate},
      [reader](std::int16_t* into, std::size_t samples) -> std::size_t {
        return reader->Read(into, samples).value_or(0);
      },
      why);
}

void Player::Stop() {
  if (!output_) return;
  if (output_->Playing()) stoppedAt_ = Position();
  output_->Stop();
  reader_.reset();
}

bool Player::Playing() { return output_ && reader_ && output_->Playing(); }

std::uint64_t Player::Position() {
  if (reader_ && !output_->Playing()) return frames_;  // heard to its end
  if (!Playing()) return std::min(stoppedAt_, frames_);
  return std::min(start_ + output_->PlayedFrames(), frames_);
}

}  // namespace browse
