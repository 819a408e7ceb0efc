// What the library's handles hold: the engine's objects behind the opaque
// types of pcs2wav.h. Every handle begins with a magic number of its kind,
// so that a pointer of another kind, or to memory that is no handle, is
// refused with PCS2WAV_E_HANDLE rather than used; a closed handle's number
// is cleared.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "engine/archive/Archive.h"
#include "engine/archive/ArchiveIndex.h"
#include "engine/base/Fault.h"
#include "engine/extract/SoundReader.h"
#include "pcs2wav/pcs2wav.h"
#include "platform/Files.h"

namespace capi {

inline constexpr std::uint32_t kArchiveMagic = 0x41534350;  // "PCSA"
inline constexpr std::uint32_t kDecoderMagic = 0x44534350;  // "PCSD"
inline constexpr std::uint32_t kFaultMagic = 0x46534350;    // "PCSF"

// An open archive and its directory, shared by the archive's handle and its
// decoders: the last of them to close frees it.
struct ArchiveState {
  std::unique_ptr<platform::InputFile> file;  // memory or callbacks; the path's is the archive's
  std::optional<engine::Archive> archive;
  std::optional<engine::ArchiveIndex> index;
  std::vector<std::string> names;                    // as --list shows them
  std::vector<std::optional<std::string>> wavNames;  // pcs2wav's output, if any
  pcs2wav_fault* directoryFault = nullptr;           // what ended the directory early
  ~ArchiveState();
};

}  // namespace capi

struct pcs2wav_archive {
  std::uint32_t magic = capi::kArchiveMagic;
  std::shared_ptr<capi::ArchiveState> state;
};

struct pcs2wav_decoder {
  std::uint32_t magic = capi::kDecoderMagic;
  std::shared_ptr<capi::ArchiveState> state;
  std::uint32_t index = 0;
  unsigned channels = 1;  // samples a frame: at least one
  std::uint32_t rate = 0;
  std::uint64_t frames = 0;
  std::unique_ptr<engine::SoundReader> reader;
};

struct pcs2wav_fault {
  std::uint32_t magic = capi::kFaultMagic;
  engine::Fault fault;
  std::string entryName;  // as --list shows it
  std::vector<std::string> otherNames;
  std::string english, japanese;
  int systemError = 0;
};

namespace capi {

template <class Handle>
bool Live(const Handle* handle, std::uint32_t magic) {
  return handle != nullptr && handle->magic == magic;
}

// The handle of a fault, its texts made once.
pcs2wav_fault* NewFault(const engine::Fault& fault);

// Gives `fault` to the caller through `out` (when it is not NULL):
// PCS2WAV_E_FAULT, or PCS2WAV_E_NO_MEMORY when no handle can be had.
int Report(const engine::Fault& fault, pcs2wav_fault** out);

// Runs a call's body, turning what the engine throws for want of memory
// (or of another resource, such as a thread) into PCS2WAV_E_NO_MEMORY:
// nothing escapes into C.
template <class Body>
int Guarded(Body body) noexcept {
  try {
    return body();
  } catch (...) {
    return PCS2WAV_E_NO_MEMORY;
  }
}

// Sets *out to NULL when the caller asked for a fault.
inline void ClearFault(pcs2wav_fault** out) {
  if (out) *out = nullptr;
}

// A caller's struct of `struct_size` bytes: read into a zeroed whole one, or
// the whole one written back over as many bytes as the caller's holds.
template <class Struct>
bool ReadSized(const Struct* given, Struct& into) {
  into = Struct{};
  if (!given || given->struct_size < sizeof(std::size_t)) return false;
  const std::size_t n = given->struct_size < sizeof(Struct) ? given->struct_size : sizeof(Struct);
  std::memcpy(static_cast<void*>(&into), given, n);
  into.struct_size = sizeof(Struct);
  return true;
}
template <class Struct>
bool WriteSized(Struct* caller, const Struct& whole) {
  if (!caller || caller->struct_size < sizeof(std::size_t)) return false;
  const std::size_t size = caller->struct_size;
  const std::size_t n = size < sizeof(Struct) ? size : sizeof(Struct);
  std::memcpy(static_cast<void*>(caller), &whole, n);
  caller->struct_size = size;
  return true;
}

// The entry of a live archive, or nothing.
const engine::IndexedEntry* EntryOf(const pcs2wav_archive* archive, std::uint32_t index);

}  // namespace capi
