// Opening an archive (a path, memory, callbacks) and reading its directory.
#include <cmath>
#include <limits>
#include <variant>

#include "capi/ArchiveSources.h"
#include "capi/Handles.h"
#include "engine/archive/EntryName.h"
#include "engine/archive/EntrySelection.h"
#include "engine/codec/WaveHeader.h"
#include "engine/extract/OutputName.h"
#include "messages/FaultText.h"
#if defined(_WIN32)
#include "platform/win32/Wide.h"
#endif

namespace capi {

ArchiveState::~ArchiveState() {
  if (directoryFault) {
    directoryFault->magic = 0;
    delete directoryFault;
  }
}

const engine::IndexedEntry* EntryOf(const pcs2wav_archive* archive, std::uint32_t index) {
  if (!Live(archive, kArchiveMagic)) return nullptr;
  const std::span<const engine::IndexedEntry> entries = archive->state->index->Entries();
  return index < entries.size() ? &entries[index] : nullptr;
}

namespace {

// The archive that opened, its directory read; or the fault it did not open with.
int Opened(std::variant<engine::Archive, engine::Fault> opened,
           std::unique_ptr<platform::InputFile> file, pcs2wav_archive** out,
           pcs2wav_fault** fault) {
  if (const auto* refused = std::get_if<engine::Fault>(&opened)) return Report(*refused, fault);
  auto state = std::make_shared<ArchiveState>();
  state->file = std::move(file);
  state->archive.emplace(std::move(std::get<engine::Archive>(opened)));
  state->index.emplace(engine::ArchiveIndex::Read(*state->archive));
  const std::span<const engine::IndexedEntry> entries = state->index->Entries();
  state->names.reserve(entries.size());
  state->wavNames.reserve(entries.size());
  for (const engine::IndexedEntry& entry : entries) {
    state->names.push_back(engine::ReadableName(entry.Name()));
    state->wavNames.push_back(entry.IsSound() ? engine::OutputRelativePath(entry.Name())
                                              : std::nullopt);
  }
  if (const auto& end = state->index->DirectoryFault()) state->directoryFault = NewFault(*end);
  auto handle = std::make_unique<pcs2wav_archive>();
  handle->state = std::move(state);
  *out = handle.release();
  return PCS2WAV_OK;
}

int OpenPath(const std::string& path, pcs2wav_archive** archive, pcs2wav_fault** fault) {
  return Opened(engine::Archive::Open(path), nullptr, archive, fault);
}

int OpenOver(std::unique_ptr<platform::InputFile> file, const char* name, pcs2wav_archive** archive,
             pcs2wav_fault** fault) {
  const std::string known = name ? name : "";
  std::variant<engine::Archive, engine::Fault> opened = engine::Archive::Over(known, *file);
  return Opened(std::move(opened), std::move(file), archive, fault);
}

int KindOf(engine::EntryKind kind) {
  switch (kind) {
    case engine::EntryKind::Sound:
      return PCS2WAV_KIND_SOUND;
    case engine::EntryKind::Other:
      return PCS2WAV_KIND_OTHER;
    case engine::EntryKind::Broken:
      return PCS2WAV_KIND_BROKEN;
  }
  return 0;
}

int BrokenOf(engine::Breakage breakage) {
  switch (breakage) {
    case engine::Breakage::None:
      return PCS2WAV_BROKEN_NONE;
    case engine::Breakage::NameTooLong:
      return PCS2WAV_BROKEN_NAME_TOO_LONG;
    case engine::Breakage::DataOutsideFile:
      return PCS2WAV_BROKEN_DATA_OUTSIDE_FILE;
    case engine::Breakage::HeaderCut:
      return PCS2WAV_BROKEN_HEADER_CUT;
  }
  return 0;
}

}  // namespace
}  // namespace capi

using capi::Guarded;
using capi::kArchiveMagic;
using capi::Live;

extern "C" {

int pcs2wav_open_path(const char* path, pcs2wav_archive** archive, pcs2wav_fault** fault) {
  capi::ClearFault(fault);
  if (!archive) return PCS2WAV_E_ARGUMENT;
  *archive = nullptr;
  if (!path) return PCS2WAV_E_ARGUMENT;
  return Guarded([&] { return capi::OpenPath(path, archive, fault); });
}

#if defined(_WIN32)
int pcs2wav_open_wide_path(const wchar_t* path, pcs2wav_archive** archive, pcs2wav_fault** fault) {
  capi::ClearFault(fault);
  if (!archive) return PCS2WAV_E_ARGUMENT;
  *archive = nullptr;
  if (!path) return PCS2WAV_E_ARGUMENT;
  return Guarded([&] { return capi::OpenPath(platform::win32::Narrow(path), archive, fault); });
}
#endif

int pcs2wav_open_memory(const void* data, size_t size, const char* name, pcs2wav_archive** archive,
                        pcs2wav_fault** fault) {
  capi::ClearFault(fault);
  if (!archive) return PCS2WAV_E_ARGUMENT;
  *archive = nullptr;
  if (!data && size > 0) return PCS2WAV_E_ARGUMENT;
  return Guarded([&] {
    static const std::uint8_t kNothing = 0;
    return capi::OpenOver(capi::MemoryFile(data ? data : &kNothing, size), name ? name : "<memory>",
                          archive, fault);
  });
}

int pcs2wav_open_io(const pcs2wav_io* io, const char* name, pcs2wav_archive** archive,
                    pcs2wav_fault** fault) {
  capi::ClearFault(fault);
  if (!archive) return PCS2WAV_E_ARGUMENT;
  *archive = nullptr;
  pcs2wav_io callbacks{};
  if (!capi::ReadSized(io, callbacks) || !callbacks.read || !callbacks.seek || !callbacks.size) {
    return PCS2WAV_E_ARGUMENT;
  }
  return Guarded([&] {
    const std::string known = name ? name : "<callbacks>";
    std::unique_ptr<platform::InputFile> file = capi::CallbackFile(callbacks);
    if (!file) return capi::Report(engine::FileFault(engine::FaultCode::ReadError, known), fault);
    return capi::OpenOver(std::move(file), known.c_str(), archive, fault);
  });
}

int pcs2wav_archive_close(pcs2wav_archive* archive) {
  if (!archive) return PCS2WAV_OK;
  if (!Live(archive, kArchiveMagic)) return PCS2WAV_E_HANDLE;
  archive->magic = 0;
  delete archive;
  return PCS2WAV_OK;
}

int pcs2wav_archive_entry_count(const pcs2wav_archive* archive, uint32_t* count) {
  if (!Live(archive, kArchiveMagic)) return PCS2WAV_E_HANDLE;
  if (!count) return PCS2WAV_E_ARGUMENT;
  *count = static_cast<uint32_t>(archive->state->index->Entries().size());
  return PCS2WAV_OK;
}

int pcs2wav_archive_entry(const pcs2wav_archive* archive, uint32_t index,
                          pcs2wav_entry_info* info) {
  if (!Live(archive, kArchiveMagic)) return PCS2WAV_E_HANDLE;
  if (!info || info->struct_size < sizeof(std::size_t)) return PCS2WAV_E_ARGUMENT;
  const engine::IndexedEntry* entry = capi::EntryOf(archive, index);
  if (!entry) return PCS2WAV_E_RANGE;
  const capi::ArchiveState& state = *archive->state;
  pcs2wav_entry_info whole{};
  whole.index = entry->Index;
  whole.kind = capi::KindOf(entry->Kind);
  whole.broken = capi::BrokenOf(entry->HowBroken);
  whole.name = state.names[index].c_str();
  const std::string_view name = entry->Name();
  whole.name_cp932 = name.data();
  whole.name_cp932_size = name.size();
  const std::span<const std::uint8_t> stored = entry->StoredName();
  whole.stored_name = stored.data();
  whole.stored_name_size = stored.size();
  whole.name_needs_escapes = engine::NameNeedsEscapes(name) ? 1 : 0;
  whole.size = entry->Record.DataSize;
  whole.data_position = entry->BlockPosition;
  if (entry->IsSound()) {
    const engine::SampleFormat& format = entry->Format;
    whole.channels = format.Channels;
    whole.block_align = format.BlockAlign;
    whole.rate = format.SampleRate;
    whole.byte_rate = format.ByteRate;
    whole.bits_per_sample = format.BitsPerSample;
    whole.samples = entry->Samples();
    whole.frames = whole.samples / (format.Channels ? format.Channels : 1u);
    whole.seconds = entry->Seconds().value_or(std::numeric_limits<double>::quiet_NaN());
    whole.wav_size = engine::WaveHeader::kSize + 4 * entry->CodeBytes();
  } else {
    whole.seconds = 0;
  }
  whole.wav_name = state.wavNames[index] ? state.wavNames[index]->c_str() : nullptr;
  capi::WriteSized(info, whole);
  return PCS2WAV_OK;
}

int pcs2wav_archive_find(const pcs2wav_archive* archive, const char* name, uint32_t* index) {
  if (!Live(archive, kArchiveMagic)) return PCS2WAV_E_HANDLE;
  if (!name || !index) return PCS2WAV_E_ARGUMENT;
  const std::vector<std::string>& names = archive->state->names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) {
      *index = static_cast<uint32_t>(i);
      return PCS2WAV_OK;
    }
  }
  return PCS2WAV_E_RANGE;
}

int pcs2wav_archive_directory_fault(const pcs2wav_archive* archive, const pcs2wav_fault** fault) {
  if (!Live(archive, kArchiveMagic)) return PCS2WAV_E_HANDLE;
  if (!fault) return PCS2WAV_E_ARGUMENT;
  *fault = archive->state->directoryFault;
  return PCS2WAV_OK;
}

int pcs2wav_archive_select(const pcs2wav_archive* archive, const char* const* choices, size_t count,
                           uint8_t* chosen, size_t chosen_size, uint8_t* used) {
  if (!Live(archive, kArchiveMagic)) return PCS2WAV_E_HANDLE;
  if ((count > 0 && !choices) || !chosen) return PCS2WAV_E_ARGUMENT;
  for (std::size_t j = 0; j < count; ++j) {
    if (!choices[j]) return PCS2WAV_E_ARGUMENT;
  }
  const std::span<const engine::IndexedEntry> entries = archive->state->index->Entries();
  if (chosen_size < entries.size()) return PCS2WAV_E_BUFFER;
  return Guarded([&] {
    // Each choice alone, so that each one's use is known; an entry is
    // chosen when any of them takes it.
    std::vector<engine::EntrySelection> each(count);
    for (std::size_t j = 0; j < count; ++j) {
      if (!each[j].Add(choices[j]).empty()) return PCS2WAV_E_PATTERN;
    }
    if (used) std::fill(used, used + count, 0);
    const std::vector<std::string>& names = archive->state->names;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      bool taken = count == 0;
      for (std::size_t j = 0; j < count; ++j) {
        if (each[j].Chooses(entries[i].Index, names[i])) {
          taken = true;
          if (used) used[j] = 1;
        }
      }
      chosen[i] = taken ? 1 : 0;
    }
    return PCS2WAV_OK;
  });
}

int pcs2wav_broken_text(int broken, const char** text) {
  if (!text) return PCS2WAV_E_ARGUMENT;
  if (broken < PCS2WAV_BROKEN_NONE || broken > PCS2WAV_BROKEN_HEADER_CUT) {
    return PCS2WAV_E_ARGUMENT;
  }
  return Guarded([&] {
    // The texts never change; made once, on first use, from the one place
    // that words them.
    static const std::string kTexts[] = {
        "",
        messages::BreakageText(engine::Breakage::NameTooLong),
        messages::BreakageText(engine::Breakage::DataOutsideFile),
        messages::BreakageText(engine::Breakage::HeaderCut),
    };
    *text = kTexts[broken].c_str();
    return PCS2WAV_OK;
  });
}

}  // extern "C"
