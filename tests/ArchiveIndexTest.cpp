// The archive index: every record where it lies, with all of its stored
// bytes, and what its entry is, read from the directory and the head of
// each entry's data.
#include <gtest/gtest.h>

#include <numeric>

#include "TestSupport.h"
#include "engine/archive/ArchiveIndex.h"

namespace {

using engine::ArchiveIndex;
using engine::Breakage;
using engine::EntryKind;
using engine::Fault;
using engine::FaultCode;
using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::TempDir;

ArchiveIndex IndexOf(const std::string& path) {
  auto opened = engine::Archive::Open(path);
  return ArchiveIndex::Read(std::get<engine::Archive>(opened));
}

TEST(ArchiveIndex, ClassifiesEachEntry) {
  TempDir in;
  const fixtures::SoundFormat stereo{2, 11025, 44100, 4, 16};
  const fixtures::SoundFormat silent{0, 22050, 0, 0, 16};
  fixtures::WriteFile(in / "v.pcs",
                      ArchiveBuilder()
                          .Add("a", SoundEntryBlock(Bytes(100)))
                          .Add("st", SoundEntryBlock(Bytes(11025), stereo))
                          .Add("zero", SoundEntryBlock(Bytes(3), silent))
                          .Add("text", Bytes(30, 't'))
                          .Add({"far", SoundEntryBlock(Bytes(8)), {}, 0x00FFFFFFu, {}})
                          .Add({"wrap", SoundEntryBlock(Bytes(8)), {}, 0xFFFFFFF0u, {}})
                          .Add(std::string(40, 'n'), SoundEntryBlock(Bytes(8)))
                          .Add("tiny", Bytes{'A', 'C', 'C', 'S', 0})
                          .Add("\x95\x5c", Bytes(2, 'x'))
                          .Add("", Bytes{})
                          .Build());
  const ArchiveIndex index = IndexOf(in / "v.pcs");
  EXPECT_FALSE(index.DirectoryFault());

  struct Expected {
    std::string name;
    std::uint32_t size;
    EntryKind kind;
    Breakage broken;
    std::uint16_t channels;
    std::uint32_t rate;
    std::uint64_t samples;
  };
  const std::vector<Expected> expected = {
      {"a", 160, EntryKind::Sound, Breakage::None, 1, 22050, 200},
      {"st", 11085, EntryKind::Sound, Breakage::None, 2, 11025, 22050},
      {"zero", 63, EntryKind::Sound, Breakage::None, 0, 22050, 6},
      {"text", 30, EntryKind::Other, Breakage::None, 0, 0, 0},
      {"far", 68, EntryKind::Broken, Breakage::DataOutsideFile, 0, 0, 0},
      {"wrap", 68, EntryKind::Broken, Breakage::DataOutsideFile, 0, 0, 0},
      {std::string(40, 'n'), 68, EntryKind::Broken, Breakage::NameTooLong, 0, 0, 0},
      {"tiny", 5, EntryKind::Broken, Breakage::HeaderCut, 0, 0, 0},
      {"\x95\x5c", 2, EntryKind::Other, Breakage::None, 0, 0, 0},
      {"", 0, EntryKind::Other, Breakage::None, 0, 0, 0},
  };
  ASSERT_EQ(index.Entries().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const engine::IndexedEntry& got = index.Entries()[i];
    const Expected& want = expected[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.Index, i);
    EXPECT_EQ(got.Name(), want.name);
    EXPECT_EQ(got.Record.DataSize, want.size);
    EXPECT_EQ(got.Kind, want.kind);
    EXPECT_EQ(got.HowBroken, want.broken);
    if (got.IsSound()) {
      EXPECT_EQ(got.Format.Channels, want.channels);
      EXPECT_EQ(got.Format.SampleRate, want.rate);
      EXPECT_EQ(got.Samples(), want.samples);
    }
  }
}

// Where each record lies comes from the reading itself: 16 + the sum of
// 13 + NameLength over the records before, whatever the name holds.
TEST(ArchiveIndex, KnowsWhereEachRecordLiesAndWhatItStores) {
  const std::vector<std::string> names = {
      std::string("a\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16),  // padded with NULs
      std::string("ab\0xyz", 6),                           // a NUL inside
      "",
      "abcdefghijklmnopqrstuvwxyz012345",  // 32 bytes, no NUL
      std::string(40, 'n'),                // too long for a record
      "last"};
  ArchiveBuilder builder;
  for (const std::string& name : names) builder.Add(name, SoundEntryBlock(Bytes(4)));
  const Bytes bytes = builder.Build();
  TempDir in;
  fixtures::WriteFile(in / "v.pcs", bytes);
  const ArchiveIndex index = IndexOf(in / "v.pcs");
  ASSERT_EQ(index.Entries().size(), names.size());
  const std::vector<std::string> shown = {"a", "ab", "", names[3], names[4], "last"};
  std::uint64_t offset = 16;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const engine::IndexedEntry& entry = index.Entries()[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(entry.RecordOffset, offset);
    const std::size_t size = 13 + names[i].size();
    EXPECT_EQ(Bytes(entry.Stored.begin(), entry.Stored.end()),
              Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                    bytes.begin() + static_cast<std::ptrdiff_t>(offset + size)));
    EXPECT_EQ(std::string(entry.StoredName().begin(), entry.StoredName().end()), names[i]);
    EXPECT_EQ(entry.Name(), shown[i]);
    EXPECT_EQ(entry.DataFieldsOffset(), offset + 5 + names[i].size());
    offset += size;
  }
  EXPECT_EQ(index.DirectoryBytes().size(), offset - 16);
}

// A block that lies inside the file but at a position past 32 bits is
// broken: no record of the format can reach it. A sparse file of 4 GiB and
// more holds it, so that the file's size is no reason to refuse it.
TEST(ArchiveIndex, RefusesABlockPast32BitsEvenInsideTheFile) {
  TempDir in;
  const Bytes sound = SoundEntryBlock(Bytes(8));
  const Bytes head =
      ArchiveBuilder().Add({"far", sound, {}, 0x20u, {}}).Add({"near", sound, {}, 0u, {}}).Build();
  Bytes archive = head;
  // BaseOffset 0xFFFFFFF0: "far" lies at 2^32 + 0x10, "near" at 2^32 - 16.
  archive[12] = 0xF0;
  archive[13] = archive[14] = archive[15] = 0xFF;
  fixtures::WriteFile(in / "v.pcs", archive);
  std::error_code error;
  std::filesystem::resize_file(fixtures::PathFromUtf8(in / "v.pcs"), (1ull << 32) + 4096, error);
  if (error) GTEST_SKIP() << "no sparse file of 4 GiB here: " << error.message();
  const ArchiveIndex index = IndexOf(in / "v.pcs");
  ASSERT_EQ(index.Entries().size(), 2u);
  EXPECT_EQ(index.Entries()[0].HowBroken, Breakage::DataOutsideFile);
  EXPECT_EQ(index.Entries()[1].Kind, EntryKind::Other) << "zeros: within 32 bits, read, no sound";
}

TEST(ArchiveIndex, EndsAtTheFaultThatEndsTheDirectory) {
  TempDir in;
  fixtures::WriteFile(in / "v.pcs", ArchiveBuilder().Add("a", {}).EntryCount(3).Build());
  const ArchiveIndex index = IndexOf(in / "v.pcs");
  ASSERT_EQ(index.Entries().size(), 1u);
  EXPECT_EQ(index.Entries()[0].Name(), "a");
  EXPECT_EQ(index.DirectoryFault(), engine::FileFault(FaultCode::BrokenArchive, in / "v.pcs"));
}

TEST(ArchiveIndex, GivesTheFaultOfAnArchiveThatDoesNotOpen) {
  TempDir in;
  fixtures::WriteFile(in / "riff.pcs", ArchiveBuilder().Magic("RIFF").Build());
  EXPECT_EQ(std::get<Fault>(engine::Archive::Open(in / "riff.pcs")),
            engine::FileFault(FaultCode::NotConvertible, in / "riff.pcs"));

  const auto missing = std::get<Fault>(engine::Archive::Open(in / "missing.pcs"));
  EXPECT_EQ(missing.Code, FaultCode::OpenError);
  EXPECT_EQ(missing.File, in / "missing.pcs");
  EXPECT_FALSE(missing.Reason.empty());  // the system's
}

// A read that fails (here: the file cut short after it was opened) ends the
// directory with the read error; the entry is not taken for broken.
TEST(ArchiveIndex, EndsAtAReadError) {
#ifdef _WIN32
  GTEST_SKIP() << "an open file cannot be cut short here";
#else
  TempDir in;
  const Bytes sound = SoundEntryBlock(Bytes(8));
  const Bytes archive = ArchiveBuilder().Add("a", sound).Add("b", sound).Add("c", sound).Build();
  fixtures::WriteFile(in / "v.pcs", archive);
  auto opened = engine::Archive::Open(in / "v.pcs");
  std::vector<std::string> seen;
  const auto end =
      engine::ScanDirectory(std::get<engine::Archive>(opened), [&](const engine::IndexedEntry& e) {
        seen.emplace_back(e.Name());
        if (e.Index == 0)
          std::filesystem::resize_file(in / "v.pcs", archive.size() - 2 * sound.size());
        return true;
      });
  EXPECT_EQ(seen, (std::vector<std::string>{"a"}));
  EXPECT_EQ(end, engine::FileFault(FaultCode::ReadError, in / "v.pcs"));
#endif
}

}  // namespace
