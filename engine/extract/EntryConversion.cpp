#include "engine/extract/EntryConversion.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/codec/AdpcmDecoder.h"
#include "engine/codec/WaveHeader.h"
#include "engine/extract/OutputName.h"

namespace engine {
namespace {

// The pieces of a block held in memory, as ConvertEntry takes it.
constexpr std::size_t kCodesPerPieceInMemory = 64 * 1024;

}  // namespace

CodeReader ArchiveCodes(const Archive& archive, const IndexedEntry& entry) {
  const std::uint64_t codesAt = entry.BlockPosition + kSoundHeaderSize;
  return [&archive, codesAt](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
    return archive.File().ReadAt(codesAt + offset, into, count).Ok();
  };
}

Decoded DecodeEntry(const SampleFormat& format, std::uint64_t codeBytes, const CodeReader& codes,
                    PieceWriter& writer, ByteSink& sink) {
  const auto header = WaveHeader::Build(format, static_cast<std::uint32_t>(codeBytes * 4));
  const std::size_t perPiece = writer.CodesPerPiece();
  DecoderState state;
  std::uint64_t done = 0;
  bool readFailed = false;
  do {
    std::uint8_t* buffer = writer.NextBuffer();
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(perPiece, codeBytes - done));
    std::uint8_t* const pieceCodes = buffer + PieceWriter::CodesAt(perPiece);
    if (count > 0 && !codes(done, pieceCodes, count)) {
      readFailed = true;
      break;
    }
    auto* samples = reinterpret_cast<std::int16_t*>(buffer + PieceWriter::kSamplesAt);
    DecodeSamples(state, pieceCodes, count, samples);
    SamplesToLittleEndian(samples, 2 * count);
    // The header goes out with the first piece, in the room before its samples.
    if (done == 0) {
      std::memcpy(buffer, header.data(), header.size());
      writer.Write(sink, 0, header.size() + 4 * count);
    } else {
      writer.Write(sink, PieceWriter::kSamplesAt, 4 * count);
    }
    done += count;
  } while (done < codeBytes);
  // The writer may still hold pieces for the sink: they go first.
  const bool given = writer.Finish();
  if (readFailed) return Decoded::ReadFailed;
  return given ? Decoded::Done : Decoded::Refused;
}

EntryOutcome PrepareEntry(platform::OutputFolder& folder, const IndexedEntry& entry,
                          const SampleFormat& format, std::uint64_t codeBytes,
                          const CodeReader& codes, const std::string& source, PieceWriter& writer,
                          std::span<const platform::KeptFile> keepIntact) {
  if (codeBytes > kMaxCodeBytes) {
    return PassedOver{EntryFault(FaultCode::EntryTooLarge, entry.Ref())};
  }
  const auto dataSize = static_cast<std::uint32_t>(codeBytes * 4);

  // On every return but the last, the file goes and its temporary file with it.
  const std::optional<std::string> relative = OutputRelativePath(entry.Name());
  if (!relative) return Fatal{EntryFault(FaultCode::OpenError, entry.Ref())};
  platform::Result<std::unique_ptr<platform::OutputFile>> created =
      folder.CreateFile(*relative, keepIntact);
  if (!created) return Fatal{EntryFault(FaultCode::OpenError, entry.Ref(), created.Reason())};
  std::unique_ptr<platform::OutputFile> file = created.Take();

  FileSink sink(*file);
  switch (DecodeEntry(format, codeBytes, codes, writer, sink)) {
    case Decoded::Done:
      break;
    case Decoded::ReadFailed:
      return Failed{FileFault(FaultCode::ReadError, source)};
    case Decoded::Refused:
      return Fatal{EntryFault(FaultCode::WriteError, entry.Ref(), writer.FailureReason())};
  }
  return Written{std::move(file), WaveHeader::kSize + std::uint64_t{dataSize}};
}

void CommitEntry(EntryOutcome& outcome, const IndexedEntry& entry) {
  auto* written = std::get_if<Written>(&outcome);
  if (!written || !written->File) return;
  const platform::Status committed = written->File->Commit();
  written->File.reset();
  if (!committed)
    outcome = Fatal{EntryFault(FaultCode::WriteError, entry.Ref(), committed.Reason())};
}

EntryOutcome ConvertEntry(platform::OutputFolder& folder, std::span<const std::uint8_t> block,
                          const IndexedEntry& entry,
                          std::span<const platform::KeptFile> keepIntact) {
  const std::optional<SampleFormat> format = ParseSoundHeader(block);
  if (!format) return PassedOver{EntryFault(FaultCode::BrokenEntry, entry.Ref())};
  const std::unique_ptr<PieceWriter> writer = MakeDirectWriter(kCodesPerPieceInMemory);
  if (!writer) return Fatal{NoMemoryFault()};
  const std::span<const std::uint8_t> codes = block.subspan(kSoundHeaderSize);
  EntryOutcome outcome = PrepareEntry(
      folder, entry, *format, codes.size(),
      [&](std::uint64_t offset, std::uint8_t* into, std::size_t count) {
        std::memcpy(into, codes.data() + offset, count);
        return true;
      },
      {}, *writer, keepIntact);
  CommitEntry(outcome, entry);
  return outcome;
}

}  // namespace engine
