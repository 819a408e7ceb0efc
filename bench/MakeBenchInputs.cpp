// The comparison's inputs: a voice archive of about 1,000 speech-like sound
// entries of 20,000 to 80,000 code bytes each (about 50 MB), and a standard
// IMA ADPCM WAV file (format 0x11, 1,024-byte blocks) that holds the same
// number of samples, for ffmpeg and sox. ENTRIES, MIN and MAX change the
// count and the entries' code bytes.
// make_bench_inputs ARCHIVE.PCS IMA.wav [ENTRIES [MIN MAX]]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tools/fixtures/ArchiveBuilder.h"

namespace {

void PutU16(fixtures::Bytes& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(fixtures::Bytes& out, unsigned v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

void PutTag(fixtures::Bytes& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: make_bench_inputs ARCHIVE.PCS IMA.wav [ENTRIES [MIN MAX]]\n");
    return 2;
  }
  const int entries = argc > 3 ? std::atoi(argv[3]) : 1000;
  const std::size_t fewest = argc > 5 ? std::strtoul(argv[4], nullptr, 10) : 20000;
  const std::size_t most = argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 80000;
  if (entries < 1 || fewest < 1 || most < fewest || most > 80000) {
    std::fprintf(stderr, "make_bench_inputs: ENTRIES at least 1, 1 <= MIN <= MAX <= 80000\n");
    return 2;
  }
  std::mt19937 random(42);
  fixtures::ArchiveBuilder archive;
  std::uint64_t totalCodes = 0;
  // Speech-like codes are slow to make; entries share a few long runs.
  const fixtures::Bytes speech = fixtures::SpeechLikeCodes(80000, 9);
  for (int i = 0; i < entries; ++i) {
    const std::size_t codes = fewest + random() % (most - fewest + 1);
    const std::size_t start = random() % (speech.size() - codes + 1);
    fixtures::Bytes slice(speech.begin() + static_cast<long>(start),
                          speech.begin() + static_cast<long>(start + codes));
    slice[0] ^= static_cast<std::uint8_t>(i);  // no two entries alike
    char name[24];
    std::snprintf(name, sizeof name, "v%05d.snd", i);
    archive.Add(name, fixtures::SoundEntryBlock(slice));
    totalCodes += codes;
  }
  fixtures::WriteFile(argv[1], archive.Build());

  // IMA ADPCM, mono: each 1,024-byte block is a 4-byte header (the first
  // sample and the step index) and 1,020 bytes of codes: 2,041 samples.
  const std::uint64_t samples = 2 * totalCodes;
  const unsigned perBlock = 2041, blockAlign = 1024, rate = 22050;
  const auto blocks = static_cast<unsigned>((samples + perBlock - 1) / perBlock);
  fixtures::Bytes wav;
  PutTag(wav, "RIFF");
  PutU32(wav, 4 + 28 + 12 + 8 + 8 + blocks * blockAlign);
  PutTag(wav, "WAVE");
  PutTag(wav, "fmt ");
  PutU32(wav, 20);
  PutU16(wav, 0x11);
  PutU16(wav, 1);
  PutU32(wav, rate);
  PutU32(wav, rate * blockAlign / perBlock);
  PutU16(wav, blockAlign);
  PutU16(wav, 4);
  PutU16(wav, 2);
  PutU16(wav, perBlock);
  PutTag(wav, "fact");
  PutU32(wav, 4);
  PutU32(wav, blocks * perBlock);
  PutTag(wav, "data");
  PutU32(wav, blocks * blockAlign);
  for (unsigned b = 0; b < blocks; ++b) {
    PutU16(wav, 0);
    wav.push_back(0);
    wav.push_back(0);
    for (unsigned k = 0; k < blockAlign - 4; ++k)
      wav.push_back(speech[(b * 1020 + k) % speech.size()]);
  }
  fixtures::WriteFile(argv[2], wav);
  std::printf("%d entries, %llu code bytes, %llu samples\n", entries,
              static_cast<unsigned long long>(totalCodes),
              static_cast<unsigned long long>(samples));
  return 0;
}
