/*
 * Turns a sound's code bytes into a WAV file in three stages: PlaceEntry finds where the file goes
 * or settles the outcome at once, WriteEntryAt creates it and has GiveWave fill it, and
 * CommitEntry moves it into place. Until that last stage the outcome owns the finished file.
 * PrepareEntry joins the first two stages; ConvertEntry runs all three for a block already in
 * memory. GiveWave knows only a CodeReader and a ByteSink, so one loop serves archive or memory,
 * file or stream.
 */
#include "engine/extract/EntryConversion.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/codec/AdpcmDecoder.h"
#include "engine/codec/WaveHeader.h"
#include "engine/extract/OutputName.h"

namespace engine {

// The reader keeps a reference to `archive`, which must outlive it, but only the position out of
// `entry`.
CodeReader ArchiveCodes(const Archive& archive, const IndexedEntry& entry) {
  const std::uint64_t codesAt = entry.BlockPosition + kSoundHeaderSize;
  // One read a piece, at its place (pread): every thread reads through the
  // archive's one descriptor, and no entry opens the archive again.
  return [&archive, codesAt](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    return archive.File().ReadAt(codesAt + offset, into, count).Ok();
  };
}

std::optional<EntryOutcome> TooLargeForWave(const IndexedEntry& entry, std::uint64_t codeBytes) {
  if (FitsWaveFile(codeBytes)) return std::nullopt;
  return PassedOver{EntryFault(FaultCode::EntryTooLarge, entry.Ref())};
}

EntryOutcome GiveWave(const IndexedEntry& entry, const SampleFormat& format,
                      std::uint64_t codeBytes, const CodeReader& codes, const std::string& source,
                      PieceBuffer& buffer, ByteSink& sink) {
  // Each code byte makes two 16-bit samples, so four bytes. The cast loses nothing only if the
  // caller has been through TooLargeForWave.
  const auto dataSize = static_cast<std::uint32_t>(codeBytes * 4);
  DecoderState state;
  platform::Status given;
  std::uint64_t done = 0;
  // The body runs once even for no codes, so that an empty sound still gets its header. With
  // 100000 codes it runs twice: 65536 codes give a write of 44 + 262144 bytes, then 34464 give one
  // of 137856.
  do {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(kCodesPerPiece, codeBytes - done));
    if (count > 0 && !codes(done, buffer.Codes(), count)) {
      return Failed{FileFault(FaultCode::ReadError, source)};
    }
    DecodeSamples(state, buffer.Codes(), count, buffer.Samples());
    SamplesToLittleEndian(buffer.Samples(), 2 * count);
    // The header goes out with the first piece, in the room before its samples.
    std::size_t from = PieceBuffer::kSamplesAt;
    if (done == 0) {
      const auto header = WaveHeader::Build(format, dataSize);
      std::memcpy(buffer.Header(), header.data(), header.size());
      from = 0;
    }
    // One write a piece, the header with the first: an entry of up to
    // kCodesPerPiece codes is one write.
    if (given) given = sink.Take(buffer.Span(from, PieceBuffer::kSamplesAt - from + 4 * count));
    done += count;
  } while (done < codeBytes);
  if (!given) return Fatal{EntryFault(FaultCode::WriteError, entry.Ref(), given.Reason())};
  return Written{nullptr, WaveHeader::kSize + std::uint64_t{dataSize}};
}

EntryPlace PlaceEntry(platform::OutputFolder& folder, const IndexedEntry& entry,
                      std::uint64_t codeBytes, std::span<const platform::KeptFile> keepIntact) {
  // The size comes first, so that an entry too large is passed over before its name could end the
  // walk as Fatal.
  if (auto tooLarge = TooLargeForWave(entry, codeBytes)) return {nullptr, std::move(*tooLarge)};
  const std::optional<std::string> relative = OutputRelativePath(entry.Name());
  if (!relative) return {nullptr, Fatal{EntryFault(FaultCode::OpenError, entry.Ref())}};
  platform::Result<std::unique_ptr<platform::OutputPlace>> place =
      folder.Look(*relative, keepIntact);
  if (!place) {
    return {nullptr, Fatal{EntryFault(FaultCode::OpenError, entry.Ref(), place.Reason())}};
  }
  return {place.Take(), std::nullopt};
}

EntryOutcome WriteEntryAt(platform::OutputFolder& folder, EntryPlace place,
                          const IndexedEntry& entry, const SampleFormat& format,
                          std::uint64_t codeBytes, const CodeReader& codes,
                          const std::string& source, PieceBuffer& buffer) {
  if (place.Settled) return std::move(*place.Settled);
  // On every return but the last, the file goes, and its temporary name if
  // it has one.
  platform::Result<std::unique_ptr<platform::OutputFile>> created =
      folder.Create(std::move(place.Place));
  if (!created) return Fatal{EntryFault(FaultCode::OpenError, entry.Ref(), created.Reason())};
  FileSink sink(**created);
  EntryOutcome outcome = GiveWave(entry, format, codeBytes, codes, source, buffer, sink);
  // GiveWave leaves File null; the file is handed over only when complete, to wait for
  // CommitEntry.
  if (auto* written = std::get_if<Written>(&outcome)) written->File = created.Take();
  return outcome;
}

EntryOutcome PrepareEntry(platform::OutputFolder& folder, const IndexedEntry& entry,
                          const SampleFormat& format, std::uint64_t codeBytes,
                          const CodeReader& codes, const std::string& source, PieceBuffer& buffer,
                          std::span<const platform::KeptFile> keepIntact) {
  return WriteEntryAt(folder, PlaceEntry(folder, entry, codeBytes, keepIntact), entry, format,
                      codeBytes, codes, source, buffer);
}

void CommitEntry(EntryOutcome& outcome, const IndexedEntry& entry) {
  auto* written = std::get_if<Written>(&outcome);
  // File is null once committed, so a second call does nothing.
  if (!written || !written->File) return;
  const platform::Status committed = written->File->Commit();
  written->File.reset();
  if (!committed) {
    outcome = Fatal{EntryFault(FaultCode::WriteError, entry.Ref(), committed.Reason())};
  }
}

EntryOutcome ConvertEntry(platform::OutputFolder& folder, std::span<const std::uint8_t> block,
                          const IndexedEntry& entry,
                          std::span<const platform::KeptFile> keepIntact) {
  const std::optional<SampleFormat> format = ParseSoundHeader(block);
  if (!format) return PassedOver{EntryFault(FaultCode::BrokenEntry, entry.Ref())};
  const std::unique_ptr<PieceBuffer> buffer = PieceBuffer::Make();
  if (!buffer) return Fatal{NoMemoryFault()};
  // Needs the header accepted above: a subspan that starts past the block's end is undefined.
  const std::span<const std::uint8_t> codes = block.subspan(kSoundHeaderSize);
  // The codes are copied from memory by a reader that always returns true, so Failed cannot arise
  // and the source name is left empty.
  EntryOutcome outcome = PrepareEntry(
      folder, entry, *format, codes.size(),
      [&](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
        std::memcpy(into, codes.data() + offset, count);
        return true;
      },
      {}, *buffer, keepIntact);
  CommitEntry(outcome, entry);
  return outcome;
}

}  // namespace engine
