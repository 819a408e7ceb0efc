// Writes the fuzzers' seed corpora: well-formed archives of every shape the
// tests use, registry hives and entry names.
// make_fuzz_seeds FOLDER  (makes FOLDER/archive, FOLDER/hive, FOLDER/name, FOLDER/wave,
// FOLDER/callbacks)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/ToolArguments.h"
#include "tools/fixtures/ArchiveBuilder.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::Bytes;
using fixtures::SoundEntryBlock;

void Write(const std::filesystem::path& folder, int& n, const Bytes& bytes) {
  fixtures::WriteFile((folder / ("seed" + std::to_string(n++))).string(), bytes);
}

void Write(const std::filesystem::path& folder, int& n, const std::string& text) {
  Write(folder, n, Bytes(text.begin(), text.end()));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  if (const auto status = tools::ParseToolArguments(
          argc, argv,
          {"make_fuzz_seeds", "FOLDER",
           "Writes the fuzzers' seed corpora into FOLDER/archive, FOLDER/hive, FOLDER/name, "
           "FOLDER/wave and FOLDER/callbacks.",
           1},
          operands)) {
    return *status;
  }
  const std::filesystem::path root = operands[0];
  for (const char* kind : {"archive", "hive", "name", "wave", "callbacks"})
    std::filesystem::create_directories(root / kind);

  int n = 0;
  const auto archives = root / "archive";
  const Bytes small = SoundEntryBlock({0x07, 0x0F, 0x7F, 0x80});
  Write(archives, n, ArchiveBuilder().Build());
  Write(archives, n, ArchiveBuilder().Add("a001", small).Build());
  Write(archives, n,
        ArchiveBuilder()
            .Add("a001", SoundEntryBlock(fixtures::SpeechLikeCodes(200, 1)))
            .Add("readme.txt", Bytes{'t', 'x', 't'})
            .Build());
  Write(archives, n,
        ArchiveBuilder()
            .Add("", SoundEntryBlock({}))
            .Add("x.one", small)
            .Add("x.two", small)
            .Build());
  Write(archives, n,
        ArchiveBuilder()
            .Add("sub\\a.b.c", small)
            .Add("\x90\xba_02.snd", small)
            .Add("a.\x95\x5c", small)
            .Build());
  Write(archives, n, ArchiveBuilder().Add("p", small).Padding(100).Build());
  Write(archives, n,
        ArchiveBuilder()
            .Add({"b", small, {}, 0u, static_cast<std::uint32_t>(small.size())})
            .Add({"c", {}, {}, 0u, 61u})
            .Build());
  Write(archives, n,
        ArchiveBuilder()
            .Add(std::string(32, 'n'), SoundEntryBlock({1}))
            .Add({"ACC", Bytes{'A', 'C', 'C'}, {}, {}, {}})
            .Build());

  n = 0;
  const auto hives = root / "hive";
  Write(hives, n,
        std::string("WINE REGISTRY Version 2\n;; All keys relative to "
                    "\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win32\n\n"
                    "[Software\\\\Marumado\\\\Yumemidori] 1797731406\n#time=1d9a1b2c3d4e5f6\n"
                    "\"InstallPath\"=\"C:\\\\Games\\\\\\x3086\\x3081\"\n"
                    "\"Path\"=str(2):\"%ProgramFiles%\"\n\"Count\"=dword:0000000a\n"
                    "\"Blob\"=hex:01,02,\\\n  03\n@=\"default\"\n"));
  Write(hives, n,
        std::string("WINE REGISTRY Version 2\n[A\\\\B] "
                    "1\n\"x\"=hex(7):41,00,00,00,00,00\n\"y\"=str(7):\"a\\0b\\0\"\n"));

  n = 0;
  const auto names = root / "name";
  for (const std::string name :
       {"a001", "a.b.c", "d.1\\a001", "a.\x95\x5c", "..\\x", "C:\\x", "\\\\h\\s", "\x81\x60", ""}) {
    Write(names, n, name);
  }

  // WAV files: canonical 16-bit PCM, extensible PCM, one with an odd LIST
  // chunk before its format, and a streamed one.
  n = 0;
  const auto waves = root / "wave";
  auto riff = [](std::initializer_list<std::pair<const char*, Bytes>> chunks) {
    Bytes body{'W', 'A', 'V', 'E'};
    for (const auto& [id, bytes] : chunks) {
      body.insert(body.end(), id, id + 4);
      for (int shift = 0; shift < 32; shift += 8) {
        body.push_back(static_cast<std::uint8_t>(bytes.size() >> shift));
      }
      body.insert(body.end(), bytes.begin(), bytes.end());
      if (bytes.size() % 2) body.push_back(0);
    }
    Bytes out{'R', 'I', 'F', 'F'};
    for (int shift = 0; shift < 32; shift += 8) {
      out.push_back(static_cast<std::uint8_t>(body.size() >> shift));
    }
    out.insert(out.end(), body.begin(), body.end());
    return out;
  };
  const Bytes pcm{1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0};
  const Bytes extensible{0xFE, 0xFF, 2,    0, 0x44, 0xAC, 0, 0,    0x10, 0xB1, 2,    0,   4, 0,
                         16,   0,    22,   0, 16,   0,    3, 0,    0,    0,    1,    0,   0, 0,
                         0,    0,    0x10, 0, 0x80, 0,    0, 0xAA, 0,    0x38, 0x9B, 0x71};
  const Bytes samples{1, 0, 0xFF, 0xFF, 0, 0x80, 0xFF, 0x7F};
  Write(waves, n, riff({{"fmt ", pcm}, {"data", samples}}));
  Write(waves, n, riff({{"fmt ", extensible}, {"data", samples}}));
  Write(waves, n,
        riff({{"LIST", Bytes{'I', 'N', 'F', 'O', 'x'}}, {"fmt ", pcm}, {"data", samples}}));
  // As a writer into a pipe leaves it: sizes never filled in, data to the end.
  Bytes streamed = riff({{"fmt ", pcm}});
  std::fill(streamed.begin() + 4, streamed.begin() + 8, std::uint8_t{0xFF});
  streamed.insert(streamed.end(), {'d', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF});
  streamed.insert(streamed.end(), samples.begin(), samples.end());
  Write(waves, n, streamed);

  // The library's open through callbacks: each archive seed after the four
  // bytes that steer the callbacks, reading whole, a byte at a time, and
  // failing inside the directory.
  n = 0;
  const auto callbacks = root / "callbacks";
  for (const auto& seed : std::filesystem::directory_iterator(archives)) {
    const Bytes archive = fixtures::ReadFile(seed.path().string());
    for (const Bytes& steer :
         {Bytes{0xFF, 0xFF, 0, 0}, Bytes{0xFF, 0xFF, 1, 3}, Bytes{2, 0, 5, 1}}) {
      Bytes bytes = steer;
      bytes.insert(bytes.end(), archive.begin(), archive.end());
      Write(callbacks, n, bytes);
    }
  }
  return 0;
}
