#include "engine/rewrite/ReplacementWave.h"

namespace engine {

Fault WaveFault(WaveStatus status, const std::string& path, const WaveLayout& layout) {
  Fault fault = FileFault(FaultCode::NotWave, path);
  switch (status) {
    case WaveStatus::Ok:
    case WaveStatus::NotWave:
      break;
    case WaveStatus::OtherContainer:
      fault.Code = FaultCode::OtherContainer;
      fault.Name = layout.Container ? layout.Container : "";
      break;
    case WaveStatus::Truncated:
      fault.Code = FaultCode::WaveTruncated;
      break;
    case WaveStatus::NoFormat:
      fault.Code = FaultCode::NoFormatChunk;
      break;
    case WaveStatus::BadFormat:
      fault.Code = FaultCode::BadFormatChunk;
      break;
    case WaveStatus::NoData:
      fault.Code = FaultCode::NoDataChunk;
      break;
    case WaveStatus::PartialSample:
      fault.Code = FaultCode::PartialSampleFrame;
      fault.Found = layout.DataSize;
      fault.Needed = layout.Format.BlockAlign;
      break;
    case WaveStatus::ReadError:
      fault.Code = FaultCode::ReadError;
      break;
    case WaveStatus::NoMemory:
      return NoMemoryFault();
  }
  return fault;
}

namespace {

class WaveSamples final : public SampleSource {
 public:
  WaveSamples(std::unique_ptr<platform::InputFile> file, const WaveLayout& layout)
      : file_(std::move(file)), layout_(layout) {}
  WaveStatus Read(std::uint64_t first, std::span<std::int16_t> into) override {
    return ReadWaveSamplesAt(*file_, layout_, first, into);
  }

 private:
  std::unique_ptr<platform::InputFile> file_;
  WaveLayout layout_;
};

}  // namespace

WaveStatus OpenReplacementSamples(std::unique_ptr<platform::InputFile> file,
                                  const Replacement& replacement,
                                  std::unique_ptr<SampleSource>& source) {
  WaveLayout layout;
  if (ReadWaveLayout(*file, layout) != WaveStatus::Ok) return WaveStatus::ReadError;
  // Refused before a sample is read: a file that grew since the check
  // would otherwise be read past the room made for its block.
  if (layout.DataSize / 2 != replacement.Samples) return WaveStatus::ReadError;
  source = std::make_unique<WaveSamples>(std::move(file), layout);
  return WaveStatus::Ok;
}

}  // namespace engine
