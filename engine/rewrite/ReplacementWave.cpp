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

WaveStatus ReadReplacementSamples(platform::InputFile& file, const Replacement& replacement,
                                  std::vector<std::int16_t>& samples) {
  WaveLayout layout;
  if (ReadWaveLayout(file, layout) != WaveStatus::Ok) return WaveStatus::ReadError;
  // Refused before the samples are read: a file that grew since the check
  // would otherwise be read in full, past the room made for its block.
  if (layout.DataSize / 2 != replacement.Samples) return WaveStatus::ReadError;
  return ReadWaveSamples(file, layout, samples);
}

}  // namespace engine
