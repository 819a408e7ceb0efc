// Golden checksums in the manner of a conformance suite: every file that the
// conversion writes for the archives of GoldenTable.h has its SHA-256 in
// tests/golden/outputs.sha256. The conversion must reproduce the table, and
// the table must match what the reference decoder (ReferenceDecoder.h) and
// a WAV header written out by hand give for the same entries, so the engine
// is never checked against itself alone.
//
// After a deliberate change of the output, regenerate the table with
//   PCS2WAV_REGENERATE_GOLDEN=1 build/default/tests/engine_tests --gtest_filter='GoldenTable.*'
// and review its diff; the same run checks the new table against the reference.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "GoldenTable.h"
#include "ReferenceDecoder.h"
#include "Sha256.h"
#include "TestSupport.h"

namespace {

using fixtures::SoundFormat;
using testing_support::Bytes;
using testing_support::Fixtures;
using testing_support::GoldenFixture;
using testing_support::kTablePath;
using testing_support::Only;
using testing_support::ReadTable;
using testing_support::Sha256Hex;
using testing_support::Show;
using testing_support::Table;

void WriteTable(const Table& table) {
  std::ostringstream out;
  out << "# SHA-256 of every file that the conversion writes for the archives of\n"
         "# tests/GoldenTable.h: checksum, archive, path in the output folder.\n"
         "# Regenerate: PCS2WAV_REGENERATE_GOLDEN=1 build/default/tests/engine_tests "
         "--gtest_filter='GoldenTable.*'\n";
  for (const auto& [key, sum] : table)
    out << sum << "  " << key.first << "  " << key.second << "\n";
  const std::string text = out.str();
  fixtures::WriteFile(kTablePath, Bytes(text.begin(), text.end()));
}

std::uint32_t U32At(const Bytes& b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
         std::uint32_t{b[at + 3]} << 24;
}
std::uint16_t U16At(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// The file that a sound entry's block must give: its format fields from
// byte 46 on, then the reference decoder's samples of the codes from byte 60.
Bytes ReferenceWave(const Bytes& block) {
  const SoundFormat format{U16At(block, 46), U32At(block, 48), U32At(block, 52), U16At(block, 56),
                           U16At(block, 58)};
  return testing_support::ExpectedWave(
      testing_support::ReferenceSamples(Bytes(block.begin() + 60, block.end())), format);
}

TEST(GoldenTable, TheChecksumIsSha256) {
  EXPECT_EQ(Sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex({'a', 'b', 'c'}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  EXPECT_EQ(Sha256Hex(Bytes(two.begin(), two.end())),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(GoldenTable, ConversionWritesExactlyTheTablesFiles) {
  Table written;
  for (const GoldenFixture& f : Fixtures()) {
    const testing_support::WalkRecord walk = testing_support::RecordWalk(f.archive.Build());
    EXPECT_EQ(walk.Result.Outcome, engine::WalkOutcome::Completed) << f.name;
    EXPECT_TRUE(walk.Notices.empty()) << f.name;
    for (const auto& [path, bytes] : walk.Files) written[{f.name, path}] = Sha256Hex(bytes);
  }
  if (std::getenv("PCS2WAV_REGENERATE_GOLDEN")) {
    WriteTable(written);
    std::cout << "wrote " << kTablePath << "\n";
  }
  const Table table = ReadTable();
  for (const GoldenFixture& f : Fixtures()) {
    EXPECT_EQ(Only(written, f.name), Only(table, f.name))
        << "archive " << f.name << " converts to\n"
        << Show(Only(written, f.name)) << "where the table has\n"
        << Show(Only(table, f.name));
  }
  EXPECT_EQ(written.size(), table.size()) << "the table names an archive that is not converted";
}

TEST(GoldenTable, TheReferenceGivesTheWorkedExample) {
  EXPECT_EQ(testing_support::ReferenceSamples({0x07, 0x0F, 0x7F, 0x80}),
            (Bytes{0x0D, 0x00, 0x0F, 0x00, 0xF5, 0xFF, 0xF9, 0xFF, 0xC5, 0xFF, 0x35, 0x00, 0x45,
                   0x00, 0x36, 0x00}));
}

TEST(GoldenTable, EveryChecksumIsTheReferences) {
  const Table table = ReadTable();
  Table reference;
  for (const GoldenFixture& f : Fixtures()) {
    const auto& entries = f.archive.Entries();
    ASSERT_EQ(entries.size(), f.outputs.size()) << f.name;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!f.outputs[i].empty())
        reference[{f.name, f.outputs[i]}] = Sha256Hex(ReferenceWave(entries[i].Data));
    }
    EXPECT_EQ(Only(reference, f.name), Only(table, f.name))
        << "the reference gives for archive " << f.name << "\n"
        << Show(Only(reference, f.name)) << "where the table has\n"
        << Show(Only(table, f.name));
  }
}

}  // namespace
