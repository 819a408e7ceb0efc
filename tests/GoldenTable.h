// The archives of the golden checksums and the table that holds them,
// tests/golden/outputs.sha256: lines "checksum  archive  path", the path in
// the output folder running to the end of the line.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tools/fixtures/ArchiveBuilder.h"
#include "tools/fixtures/DemoArchive.h"

namespace testing_support {

inline const std::string kTablePath = SOURCE_DIR "/tests/golden/outputs.sha256";

// One archive, and for each of its entries the file that it must give, by
// its UTF-8 path in the output folder ("" for an entry that is no sound).
struct GoldenFixture {
  std::string name;
  fixtures::ArchiveBuilder archive;
  std::vector<std::string> outputs;
};

// Codes straight from std::mt19937, whose sequence the standard fixes, so
// that every system builds the same archive.
inline fixtures::Bytes RandomCodes(std::size_t count, std::uint32_t seed) {
  std::mt19937 random(seed);
  fixtures::Bytes codes(count);
  for (auto& c : codes) c = static_cast<std::uint8_t>(random());
  return codes;
}

inline std::vector<GoldenFixture> Fixtures() {
  std::vector<GoldenFixture> all;
  all.push_back({"demo", fixtures::DemoArchive(), {"a001.wav", "声_02.wav", "", "ひかり.wav"}});
  all.push_back({"worked-example",
                 fixtures::ArchiveBuilder().Add(
                     "example", fixtures::SoundEntryBlock({0x07, 0x0F, 0x7F, 0x80})),
                 {"example.wav"}});
  all.push_back(
      {"formats",
       fixtures::ArchiveBuilder()
           .Add("stereo", fixtures::SoundEntryBlock(RandomCodes(4000, 1),
                                                    fixtures::SoundFormat{2, 44100, 176400, 4, 16}))
           .Add("mono8", fixtures::SoundEntryBlock(RandomCodes(300, 2),
                                                   fixtures::SoundFormat{1, 11025, 11025, 1, 8})),
       {"stereo.wav", "mono8.wav"}});
  all.push_back({"clamps",
                 fixtures::ArchiveBuilder()
                     .Add("up", fixtures::SoundEntryBlock(fixtures::Bytes(64, 0x77)))
                     .Add("down", fixtures::SoundEntryBlock(fixtures::Bytes(64, 0xFF)))
                     .Add("quiet", fixtures::SoundEntryBlock(fixtures::Bytes(32, 0x08))),
                 {"up.wav", "down.wav", "quiet.wav"}});
  fixtures::ArchiveBuilder names;
  const std::vector<std::pair<std::string, std::string>> odd = {
      {"sub\\\x90\xBA.snd", "sub/声.wav"},
      {"sub\\v.1.2", "sub/v.1.wav"},
      {"a.b.c", "a.b.wav"},
      {"a001.", "a001.wav"},
      {".x", ".wav"},
      {"x\x95\x5c", "x表.wav"},
      {"\x81\x60\x87\x40", "～①.wav"},
      {std::string("ab\0cd", 5), "ab.wav"},
      {"MiXeD.Case.SND", "MiXeD.Case.wav"}};
  std::vector<std::string> outputs;
  for (std::size_t i = 0; i < odd.size(); ++i) {
    names.Add(odd[i].first, fixtures::SoundEntryBlock(
                                RandomCodes(100 + 37 * i, static_cast<std::uint32_t>(10 + i))));
    outputs.push_back(odd[i].second);
  }
  all.push_back({"names", std::move(names), std::move(outputs)});
  all.push_back({"empty",
                 fixtures::ArchiveBuilder()
                     .Add("silence", fixtures::SoundEntryBlock({}))
                     .Add("note", fixtures::Bytes{'A', 'C', 'C'}),
                 {"silence.wav", ""}});
  return all;
}

// Checksums by archive and path.
using Table = std::map<std::pair<std::string, std::string>, std::string>;

inline Table ReadTable() {
  std::ifstream in(fixtures::PathFromUtf8(kTablePath), std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << kTablePath;
  Table table;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::size_t first = line.find("  ");
    const std::size_t second = line.find("  ", first + 2);
    EXPECT_TRUE(first == 64 && second != std::string::npos) << "bad line: " << line;
    if (first != 64 || second == std::string::npos) continue;
    table[{line.substr(first + 2, second - first - 2), line.substr(second + 2)}] =
        line.substr(0, 64);
  }
  return table;
}

// The rows of one archive.
inline Table Only(const Table& table, const std::string& fixture) {
  Table rows;
  for (const auto& [key, sum] : table) {
    if (key.first == fixture) rows[key] = sum;
  }
  return rows;
}

// The rows as the table writes them.
inline std::string Show(const Table& rows) {
  std::string text;
  for (const auto& [key, sum] : rows) text += sum + "  " + key.first + "  " + key.second + "\n";
  return text;
}

}  // namespace testing_support
