// Faults as the library hands them out, their texts, the words for codes
// and kinds, and the version.
#include <cstring>

#include "capi/Handles.h"
#include "engine/archive/EntryName.h"
#include "messages/FaultText.h"
#include "messages/ScriptWords.h"
#include "platform/ErrorNumber.h"

namespace capi {
namespace {

using engine::FaultCode;

// The library's codes are the engine's, counted from one; each is fixed for
// good, so the engine's order is held to them here.
constexpr int CodeOf(FaultCode code) { return static_cast<int>(code) + 1; }
static_assert(CodeOf(FaultCode::OpenError) == PCS2WAV_FAULT_OPEN_ERROR);
static_assert(CodeOf(FaultCode::NotConvertible) == PCS2WAV_FAULT_NOT_CONVERTIBLE);
static_assert(CodeOf(FaultCode::ReadError) == PCS2WAV_FAULT_READ_ERROR);
static_assert(CodeOf(FaultCode::BrokenArchive) == PCS2WAV_FAULT_BROKEN_ARCHIVE);
static_assert(CodeOf(FaultCode::BrokenEntry) == PCS2WAV_FAULT_BROKEN_ENTRY);
static_assert(CodeOf(FaultCode::EntryTooLarge) == PCS2WAV_FAULT_ENTRY_TOO_LARGE);
static_assert(CodeOf(FaultCode::WriteError) == PCS2WAV_FAULT_WRITE_ERROR);
static_assert(CodeOf(FaultCode::NoMemory) == PCS2WAV_FAULT_NO_MEMORY);
static_assert(CodeOf(FaultCode::OutputFolderUnusable) == PCS2WAV_FAULT_OUTPUT_FOLDER_UNUSABLE);
static_assert(CodeOf(FaultCode::FolderUnreadable) == PCS2WAV_FAULT_FOLDER_UNREADABLE);
static_assert(CodeOf(FaultCode::FolderHoldsNoWave) == PCS2WAV_FAULT_FOLDER_HOLDS_NO_WAVE);
static_assert(CodeOf(FaultCode::NoSuchEntry) == PCS2WAV_FAULT_NO_SUCH_ENTRY);
static_assert(CodeOf(FaultCode::NotASound) == PCS2WAV_FAULT_NOT_A_SOUND);
static_assert(CodeOf(FaultCode::MatchesNoEntry) == PCS2WAV_FAULT_MATCHES_NO_ENTRY);
static_assert(CodeOf(FaultCode::MatchesSeveral) == PCS2WAV_FAULT_MATCHES_SEVERAL);
static_assert(CodeOf(FaultCode::TwoFilesOneEntry) == PCS2WAV_FAULT_TWO_FILES_ONE_ENTRY);
static_assert(CodeOf(FaultCode::NotWave) == PCS2WAV_FAULT_NOT_WAVE);
static_assert(CodeOf(FaultCode::OtherContainer) == PCS2WAV_FAULT_OTHER_CONTAINER);
static_assert(CodeOf(FaultCode::WaveTruncated) == PCS2WAV_FAULT_WAVE_TRUNCATED);
static_assert(CodeOf(FaultCode::NoFormatChunk) == PCS2WAV_FAULT_NO_FORMAT_CHUNK);
static_assert(CodeOf(FaultCode::BadFormatChunk) == PCS2WAV_FAULT_BAD_FORMAT_CHUNK);
static_assert(CodeOf(FaultCode::NoDataChunk) == PCS2WAV_FAULT_NO_DATA_CHUNK);
static_assert(CodeOf(FaultCode::PartialSampleFrame) == PCS2WAV_FAULT_PARTIAL_SAMPLE_FRAME);
static_assert(CodeOf(FaultCode::WrongFormat) == PCS2WAV_FAULT_WRONG_FORMAT);
static_assert(CodeOf(FaultCode::TooLong) == PCS2WAV_FAULT_TOO_LONG);
static_assert(CodeOf(FaultCode::SharesBytes) == PCS2WAV_FAULT_SHARES_BYTES);
static_assert(CodeOf(FaultCode::Beyond32Bits) == PCS2WAV_FAULT_BEYOND_32_BITS);
static_assert(CodeOf(FaultCode::OutputIsInput) == PCS2WAV_FAULT_OUTPUT_IS_INPUT);
static_assert(CodeOf(FaultCode::RewriteMismatch) == PCS2WAV_FAULT_REWRITE_MISMATCH);
constexpr int kLastCode = PCS2WAV_FAULT_REWRITE_MISMATCH;

pcs2wav_wave_format FormatOf(const engine::WaveFormat& format) {
  pcs2wav_wave_format out{};
  out.format_tag = format.FormatTag;
  out.pcm = format.Pcm ? 1 : 0;
  out.channels = format.Channels;
  out.block_align = format.BlockAlign;
  out.sample_rate = format.SampleRate;
  out.bits_per_sample = format.BitsPerSample;
  return out;
}

}  // namespace

pcs2wav_fault* NewFault(const engine::Fault& fault) {
  auto made = std::make_unique<pcs2wav_fault>();
  made->fault = fault;
  if (fault.Entry) made->entryName = engine::ReadableName(fault.Entry->Name);
  for (const engine::EntryRef& other : fault.Others) {
    made->otherNames.push_back(engine::ReadableName(other.Name));
  }
  made->english = messages::EnglishText(fault);
  // The window shows its notices; for the others it has no words.
  made->japanese = messages::IsNotice(fault) ? messages::NoticeText(fault) : made->english;
  made->systemError = platform::ErrorNumberOf(fault.Reason);
  return made.release();
}

int Report(const engine::Fault& fault, pcs2wav_fault** out) {
  if (out) {
    *out = NewFault(fault);  // a bad_alloc is the caller's Guarded's
  }
  return PCS2WAV_E_FAULT;
}

}  // namespace capi

using capi::Guarded;
using capi::kFaultMagic;
using capi::Live;

extern "C" {

unsigned pcs2wav_version(void) { return PCS2WAV_VERSION_NUMBER; }

const char* pcs2wav_version_string(void) { return PCS2WAV_VERSION_STRING; }

const char* pcs2wav_result_text(int result) {
  switch (result) {
    case PCS2WAV_OK:
      return "success";
    case PCS2WAV_E_ARGUMENT:
      return "an argument is missing or out of bounds";
    case PCS2WAV_E_HANDLE:
      return "not a live handle of the kind the call takes";
    case PCS2WAV_E_RANGE:
      return "beyond the end of the directory or of the entry";
    case PCS2WAV_E_NOT_SOUND:
      return "the entry is no sound";
    case PCS2WAV_E_BUFFER:
      return "the buffer is too small";
    case PCS2WAV_E_FAULT:
      return "the engine reported a fault";
    case PCS2WAV_E_STOPPED:
      return "stopped";
    case PCS2WAV_E_NO_MEMORY:
      return "out of memory";
    case PCS2WAV_E_PATTERN:
      return "a malformed entry choice";
    default:
      return "unknown result code";
  }
}

int pcs2wav_fault_get(const pcs2wav_fault* fault, pcs2wav_fault_info* info) {
  if (!Live(fault, kFaultMagic)) return PCS2WAV_E_HANDLE;
  if (!info || info->struct_size < sizeof(std::size_t)) return PCS2WAV_E_ARGUMENT;
  const engine::Fault& f = fault->fault;
  pcs2wav_fault_info whole{};
  whole.code = capi::CodeOf(f.Code);
  whole.file = f.File.c_str();
  whole.has_entry = f.Entry ? 1 : 0;
  whole.entry_index = f.Entry ? f.Entry->Index : 0;
  whole.entry_name = fault->entryName.c_str();
  whole.entry_name_cp932 = f.Entry ? f.Entry->Name.c_str() : "";
  whole.entry_name_cp932_size = f.Entry ? f.Entry->Name.size() : 0;
  whole.reason = f.Reason.c_str();
  whole.system_error = fault->systemError;
  whole.other_file = f.OtherFile.c_str();
  whole.name = f.Name.c_str();
  whole.other_entry_count = f.Others.size();
  whole.found = f.Found;
  whole.needed = f.Needed;
  whole.found_format = capi::FormatOf(f.FoundFormat);
  whole.needed_format = capi::FormatOf(f.NeededFormat);
  capi::WriteSized(info, whole);
  return PCS2WAV_OK;
}

int pcs2wav_fault_other_entry(const pcs2wav_fault* fault, size_t i, uint32_t* index,
                              const char** name) {
  if (!Live(fault, kFaultMagic)) return PCS2WAV_E_HANDLE;
  if (!index || !name) return PCS2WAV_E_ARGUMENT;
  if (i >= fault->fault.Others.size()) return PCS2WAV_E_RANGE;
  *index = fault->fault.Others[i].Index;
  *name = fault->otherNames[i].c_str();
  return PCS2WAV_OK;
}

int pcs2wav_fault_text(const pcs2wav_fault* fault, int language, const char** text) {
  if (!Live(fault, kFaultMagic)) return PCS2WAV_E_HANDLE;
  if (!text) return PCS2WAV_E_ARGUMENT;
  switch (language) {
    case PCS2WAV_LANGUAGE_ENGLISH:
      *text = fault->english.c_str();
      return PCS2WAV_OK;
    case PCS2WAV_LANGUAGE_JAPANESE:
      *text = fault->japanese.c_str();
      return PCS2WAV_OK;
    default:
      return PCS2WAV_E_ARGUMENT;
  }
}

int pcs2wav_fault_code_name(int code, const char** word) {
  if (!word || code < 1 || code > capi::kLastCode) return PCS2WAV_E_ARGUMENT;
  *word = messages::FaultWord(static_cast<engine::FaultCode>(code - 1));
  return PCS2WAV_OK;
}

int pcs2wav_fault_copy(const pcs2wav_fault* fault, pcs2wav_fault** copy) {
  if (!Live(fault, kFaultMagic)) return PCS2WAV_E_HANDLE;
  if (!copy) return PCS2WAV_E_ARGUMENT;
  *copy = nullptr;
  return Guarded([&] {
    *copy = new pcs2wav_fault(*fault);
    return PCS2WAV_OK;
  });
}

int pcs2wav_fault_free(pcs2wav_fault* fault) {
  if (!fault) return PCS2WAV_OK;
  if (!Live(fault, kFaultMagic)) return PCS2WAV_E_HANDLE;
  fault->magic = 0;
  delete fault;
  return PCS2WAV_OK;
}

int pcs2wav_kind_name(int kind, const char** word) {
  if (!word) return PCS2WAV_E_ARGUMENT;
  switch (kind) {
    case PCS2WAV_KIND_SOUND:
      *word = messages::KindWord(engine::EntryKind::Sound);
      return PCS2WAV_OK;
    case PCS2WAV_KIND_OTHER:
      *word = messages::KindWord(engine::EntryKind::Other);
      return PCS2WAV_OK;
    case PCS2WAV_KIND_BROKEN:
      *word = messages::KindWord(engine::EntryKind::Broken);
      return PCS2WAV_OK;
    default:
      return PCS2WAV_E_ARGUMENT;
  }
}

}  // extern "C"
