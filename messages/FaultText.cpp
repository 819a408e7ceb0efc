#include "messages/FaultText.h"

#include <cstdio>
#include <optional>

#include "engine/archive/EntryName.h"
#include "engine/base/WaveFormat.h"
#include "messages/Duration.h"

namespace messages {
namespace {

using engine::Fault;
using engine::FaultCode;

const char* NoticeOf(FaultCode code) {
  switch (code) {
    case FaultCode::OpenError:
      return kOpenError;
    case FaultCode::NotConvertible:
      return kNotConvertible;
    case FaultCode::ReadError:
      return kReadError;
    case FaultCode::BrokenArchive:
      return kBrokenArchive;
    case FaultCode::BrokenEntry:
      return kBrokenEntry;
    case FaultCode::EntryTooLarge:
      return kEntryTooLarge;
    case FaultCode::WriteError:
      return kWriteError;
    case FaultCode::NoMemory:
      return kNoMemory;
    // ProblemText's, each listed so that -Wswitch names a code added to
    // neither: the two functions fall back on each other.
    case FaultCode::OutputFolderUnusable:
    case FaultCode::FolderUnreadable:
    case FaultCode::FolderHoldsNoWave:
    case FaultCode::NoSuchEntry:
    case FaultCode::NotASound:
    case FaultCode::MatchesNoEntry:
    case FaultCode::MatchesSeveral:
    case FaultCode::TwoFilesOneEntry:
    case FaultCode::NotWave:
    case FaultCode::OtherContainer:
    case FaultCode::WaveTruncated:
    case FaultCode::NoFormatChunk:
    case FaultCode::BadFormatChunk:
    case FaultCode::NoDataChunk:
    case FaultCode::PartialSampleFrame:
    case FaultCode::WrongFormat:
    case FaultCode::TooLong:
    case FaultCode::SharesBytes:
    case FaultCode::Beyond32Bits:
    case FaultCode::OutputIsInput:
    case FaultCode::RewriteMismatch:
      break;
  }
  return nullptr;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

std::string SecondsPhrase(std::uint64_t samples, const engine::WaveFormat& format) {
  const std::optional<double> seconds = engine::Seconds(samples, format);
  return (seconds ? SecondsText(*seconds) : "?") + " s";
}

// Samples per channel, for when two durations print alike.
std::string Frames(std::uint64_t samples, const engine::WaveFormat& format) {
  return std::to_string(format.Channels ? samples / format.Channels : samples) + " samples";
}

std::string EntryList(const std::vector<engine::EntryRef>& entries) {
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += i + 1 == entries.size() ? " and " : ", ";
    text += std::to_string(entries[i].Index) + " " + Quoted(engine::ReadableName(entries[i].Name));
  }
  return text;
}

}  // namespace

bool IsNotice(const Fault& fault) { return NoticeOf(fault.Code) != nullptr; }

bool NoticeNamesItsFile(const Fault& fault) {
  return IsNotice(fault) && fault.Code != FaultCode::NoMemory && !fault.Entry;
}

std::string NoticeText(const Fault& fault) {
  const char* notice = NoticeOf(fault.Code);
  if (!notice) return ProblemText(fault);
  std::string text = notice;
  if (fault.Code == FaultCode::NoMemory) return text;
  return text + (fault.Entry ? engine::ReadableName(fault.Entry->Name) : fault.File);
}

namespace {

// A notice's English counterpart; nothing for a code that is no notice.
std::optional<std::string> EnglishNotice(const Fault& fault) {
  const std::string file = Quoted(fault.File);
  const std::string entry = fault.Entry ? EntryText(*fault.Entry) : std::string();
  switch (fault.Code) {
    case FaultCode::OpenError:
      return fault.Entry ? "cannot create the WAV file of " + entry : "cannot open " + file;
    case FaultCode::NotConvertible:
      return file + " is no voice archive, so it cannot be converted";
    case FaultCode::ReadError:
      return "cannot read " + file;
    case FaultCode::BrokenArchive:
      return file + " is broken: its directory ends before its last record";
    case FaultCode::BrokenEntry:
      return entry + " is broken and was passed over";
    case FaultCode::EntryTooLarge:
      return entry + " is too large: its WAV file would pass the 32-bit RIFF sizes";
    case FaultCode::WriteError:
      return fault.Entry ? "cannot write the WAV file of " + entry : "cannot write " + file;
    case FaultCode::NoMemory:
      return std::string("out of memory");
    default:
      return std::nullopt;
  }
}

}  // namespace

std::string EnglishText(const Fault& fault) {
  std::string text = EnglishNotice(fault).value_or(std::string());
  if (text.empty()) text = ProblemText(fault);
  if (!fault.Reason.empty()) text += ": " + fault.Reason;
  return text;
}

std::string EntryText(const engine::EntryRef& entry) {
  return "entry " + std::to_string(entry.Index) + " " + Quoted(engine::ReadableName(entry.Name));
}

std::string BreakageText(engine::Breakage breakage) {
  switch (breakage) {
    case engine::Breakage::None:
      break;
    case engine::Breakage::NameTooLong:
      return "the name is longer than a record's 32 bytes";
    case engine::Breakage::DataOutsideFile:
      return "the data lies past the end of the file or beyond 32-bit positions";
    case engine::Breakage::HeaderCut:
      return "the sound is shorter than its 60-byte header";
  }
  return {};
}

std::string DescribeWaveFormat(const engine::WaveFormat& format) {
  // An extensible format is named for the format inside it.
  const bool extensible = format.FormatTag == engine::WaveFormat::kTagExtensible;
  const std::uint16_t tag = extensible ? format.SubFormatTag : format.FormatTag;
  const std::string bits = std::to_string(format.BitsPerSample) + "-bit ";
  std::string text;
  if (format.Pcm) {
    text = bits + "PCM";
  } else if (extensible && tag == 0) {
    text = "extensible format of an unknown sub-format";
  } else {
    switch (tag) {
      case engine::WaveFormat::kTagFloat:
        text = bits + "floating point";
        break;
      case 0x0002:
        text = "Microsoft ADPCM";
        break;
      case 0x0006:
        text = "A-law";
        break;
      case 0x0007:
        text = "µ-law";
        break;
      case 0x0011:
        text = "IMA ADPCM";
        break;
      case 0x0031:
        text = "GSM 6.10";
        break;
      case 0x0050:
        text = "MPEG audio";
        break;
      case 0x0055:
        text = "MP3";
        break;
      default: {
        char number[16];
        std::snprintf(number, sizeof number, "0x%04X", tag);
        text = std::string("format ") + number;
      }
    }
  }
  text += ", " + std::to_string(format.SampleRate) + " Hz, ";
  text += format.Channels == 1   ? std::string("mono")
          : format.Channels == 2 ? std::string("stereo")
                                 : std::to_string(format.Channels) + " channels";
  return text;
}

std::string ProblemText(const Fault& fault) {
  const std::string file = Quoted(fault.File);
  const std::string entry = fault.Entry ? EntryText(*fault.Entry) : std::string("the archive");
  switch (fault.Code) {
    case FaultCode::OutputFolderUnusable:
      return "cannot create the output folder " + file;
    case FaultCode::FolderUnreadable:
      return "cannot read the folder " + file;
    case FaultCode::FolderHoldsNoWave:
      return "the folder " + file + " holds no .wav file";
    case FaultCode::NoSuchEntry:
      return file + ": the archive has no entry " + std::to_string(fault.Found) + " (it holds " +
             std::to_string(fault.Needed) + ")";
    case FaultCode::NotASound:
      return file + ": " + entry + " is not a sound";
    case FaultCode::MatchesNoEntry:
      return file + " matches no sound entry (its name would be " + Quoted(fault.Name) + ")";
    case FaultCode::MatchesSeveral:
      return file + " matches more than one entry: " + EntryList(fault.Others) + " all become " +
             Quoted(fault.Name) + "; give the one meant as INDEX=FILE";
    case FaultCode::TwoFilesOneEntry:
      return file + " and " + Quoted(fault.OtherFile) + " both replace " + entry;
    case FaultCode::NotWave:
      return file + " is no RIFF/WAVE file";
    case FaultCode::OtherContainer:
      return file + " is " + fault.Name + ", not a RIFF/WAVE file.";
    case FaultCode::WaveTruncated:
      return file + " is truncated: its RIFF size or a chunk claims more than the file holds";
    case FaultCode::NoFormatChunk:
      return file + " has no format chunk (\"fmt \")";
    case FaultCode::BadFormatChunk:
      return file + " has a malformed format chunk";
    case FaultCode::NoDataChunk:
      return file + " has no data chunk";
    case FaultCode::PartialSampleFrame:
      return file + " has " + std::to_string(fault.Found) +
             " bytes of samples, not a whole number of " + std::to_string(fault.Needed) +
             "-byte sample frames";
    case FaultCode::WrongFormat:
      return file + " is " + DescribeWaveFormat(fault.FoundFormat) + "; " + entry + " needs " +
             DescribeWaveFormat(fault.NeededFormat) + ".";
    case FaultCode::TooLong: {
      std::string found = SecondsPhrase(fault.Found, fault.NeededFormat);
      std::string needed = SecondsPhrase(fault.Needed, fault.NeededFormat);
      if (found == needed) {
        found += ", " + Frames(fault.Found, fault.NeededFormat);
        needed += ", " + Frames(fault.Needed, fault.NeededFormat);
      }
      return file + " lasts " + found + ", longer than " + entry + " (" + needed +
             "); give --resize to let the entry's length change";
    }
    case FaultCode::SharesBytes:
      return entry + " shares its bytes with " +
             (fault.Others.empty() ? std::string("the directory")
                                   : EntryText(fault.Others.front())) +
             "; give --resize to write " + file + " as a block of its own";
    case FaultCode::Beyond32Bits:
      return file + " does not fit " + entry +
             ": its block would lie beyond the archive's 32-bit offsets and sizes";
    case FaultCode::OutputIsInput:
      return "the output " + file + " is " +
             (fault.Entry
                  ? (fault.OtherFile == fault.File ? std::string()
                                                   : Quoted(fault.OtherFile) + ", ") +
                        "the replacement for " + entry
                  : "the base archive " + Quoted(fault.OtherFile) + "; the base is never changed") +
             ", so give another name";
    case FaultCode::RewriteMismatch:
      return "internal error: the new archive " + file + ", read back, is not what was planned (" +
             fault.Name + (fault.Entry ? ", at " + entry : std::string()) +
             "); it was not written. Please report this.";
    // The notices, listed as in NoticeOf.
    case FaultCode::OpenError:
    case FaultCode::NotConvertible:
    case FaultCode::ReadError:
    case FaultCode::BrokenArchive:
    case FaultCode::BrokenEntry:
    case FaultCode::EntryTooLarge:
    case FaultCode::WriteError:
    case FaultCode::NoMemory:
      return NoticeText(fault);
  }
  return {};
}

}  // namespace messages
