#include "messages/ScriptWords.h"

namespace messages {

const char* KindWord(engine::EntryKind kind) {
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

const char* FaultWord(engine::FaultCode code) {
  using engine::FaultCode;
  switch (code) {
    case FaultCode::OpenError:
      return "open-error";
    case FaultCode::NotConvertible:
      return "not-convertible";
    case FaultCode::ReadError:
      return "read-error";
    case FaultCode::BrokenArchive:
      return "broken-archive";
    case FaultCode::BrokenEntry:
      return "broken-entry";
    case FaultCode::EntryTooLarge:
      return "entry-too-large";
    case FaultCode::WriteError:
      return "write-error";
    case FaultCode::NoMemory:
      return "no-memory";
    case FaultCode::OutputFolderUnusable:
      return "output-folder-unusable";
    case FaultCode::FolderUnreadable:
      return "folder-unreadable";
    case FaultCode::FolderHoldsNoWave:
      return "folder-holds-no-wave";
    case FaultCode::NoSuchEntry:
      return "no-such-entry";
    case FaultCode::NotASound:
      return "not-a-sound";
    case FaultCode::MatchesNoEntry:
      return "matches-no-entry";
    case FaultCode::MatchesSeveral:
      return "matches-several";
    case FaultCode::TwoFilesOneEntry:
      return "two-files-one-entry";
    case FaultCode::NotWave:
      return "not-wave";
    case FaultCode::OtherContainer:
      return "other-container";
    case FaultCode::WaveTruncated:
      return "wave-truncated";
    case FaultCode::NoFormatChunk:
      return "no-format-chunk";
    case FaultCode::BadFormatChunk:
      return "bad-format-chunk";
    case FaultCode::NoDataChunk:
      return "no-data-chunk";
    case FaultCode::PartialSampleFrame:
      return "partial-sample-frame";
    case FaultCode::WrongFormat:
      return "wrong-format";
    case FaultCode::TooLong:
      return "too-long";
    case FaultCode::SharesBytes:
      return "shares-bytes";
    case FaultCode::Beyond32Bits:
      return "beyond-32-bits";
    case FaultCode::OutputIsInput:
      return "output-is-input";
    case FaultCode::RewriteMismatch:
      return "rewrite-mismatch";
  }
  return "";
}

}  // namespace messages
