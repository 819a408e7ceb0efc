#include "messages/EntryKindWord.h"

#include "engine/archive/SoundLayout.h"
#include "messages/FaultText.h"

namespace messages {
namespace {

bool TooLarge(const engine::IndexedEntry& entry) {
  return entry.IsSound() && entry.CodeBytes() > engine::kMaxCodeBytes;
}

}  // namespace

const char* EntryKindWord(const engine::IndexedEntry& entry) {
  switch (entry.Kind) {
    case engine::EntryKind::Sound:
      return TooLarge(entry) ? "too-large" : "sound";
    case engine::EntryKind::Other:
      return "other";
    case engine::EntryKind::Broken:
      return "broken";
  }
  return "";
}

std::string UnusableReason(const engine::IndexedEntry& entry) {
  if (entry.Kind == engine::EntryKind::Broken) return BreakageText(entry.Broken);
  if (TooLarge(entry)) return "its WAV file would pass the 4 GiB of the 32-bit RIFF sizes";
  return {};
}

engine::Fault UnusableFault(const engine::IndexedEntry& entry) {
  return engine::EntryFault(
      TooLarge(entry) ? engine::FaultCode::EntryTooLarge : engine::FaultCode::BrokenEntry,
      entry.Ref());
}

}  // namespace messages
