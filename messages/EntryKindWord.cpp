#include "messages/EntryKindWord.h"

#include "engine/archive/SoundLayout.h"
#include "messages/FaultText.h"
#include "messages/ScriptWords.h"

namespace messages {
namespace {

bool TooLarge(const engine::IndexedEntry& entry) {
  return entry.IsSound() && !engine::FitsWaveFile(entry.CodeBytes());
}

}  // namespace

const char* EntryKindWord(const engine::IndexedEntry& entry) {
  return TooLarge(entry) ? "too-large" : KindWord(entry.Kind);
}

std::string UnusableReason(const engine::IndexedEntry& entry) {
  if (entry.Kind == engine::EntryKind::Broken) return BreakageText(entry.HowBroken);
  if (TooLarge(entry)) return "its WAV file would pass the 4 GiB of the 32-bit RIFF sizes";
  return {};
}

engine::Fault UnusableFault(const engine::IndexedEntry& entry) {
  return engine::EntryFault(
      TooLarge(entry) ? engine::FaultCode::EntryTooLarge : engine::FaultCode::BrokenEntry,
      entry.Ref());
}

}  // namespace messages
