#include "messages/EntryKindWord.h"

namespace messages {

const char* EntryKindWord(engine::EntryKind kind) {
  switch (kind) {
    case engine::EntryKind::Sound:
      return "sound";
    case engine::EntryKind::Other:
      return "other";
    case engine::EntryKind::Broken:
      return "broken";
  }
  return "";
}

}  // namespace messages
