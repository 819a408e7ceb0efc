// What --list is told of each entry: read from the directory and the head of
// each entry's data.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/archive/ArchiveListing.h"

namespace {

using engine::Fault;
using engine::FaultCode;
using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::TempDir;

engine::EntryFilter All() {
  return [](std::uint32_t, std::string_view) { return true; };
}

TEST(ArchiveListing, DescribesEachChosenEntry) {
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
                          .Add(std::string(40, 'n'), SoundEntryBlock(Bytes(8)))
                          .Add("tiny", Bytes{'A', 'C', 'C', 'S', 0})
                          .Add("skip", SoundEntryBlock(Bytes(8)))
                          .Add("\x95\x5c", Bytes(2, 'x'))
                          .Build());
  const auto listed = engine::ListArchive(
      in / "v.pcs", [](std::uint32_t, std::string_view name) { return name != "skip"; });
  ASSERT_TRUE(std::holds_alternative<engine::ArchiveListing>(listed));
  const auto& listing = std::get<engine::ArchiveListing>(listed);
  EXPECT_FALSE(listing.end);

  struct Expected {
    std::uint32_t index;
    std::string name;
    std::uint32_t size;
    std::variant<engine::SoundFacts, engine::OtherData, Fault> kind;
  };
  const auto broken = [](std::string name) { return Fault{FaultCode::BrokenEntry, name, {}}; };
  const std::vector<Expected> expected = {
      {0, "a", 160, engine::SoundFacts{1, 22050, 200, 200.0 / 22050}},
      {1, "st", 11085, engine::SoundFacts{2, 11025, 22050, 1.0}},
      {2, "zero", 63, engine::SoundFacts{0, 22050, 6, std::nullopt}},
      {3, "text", 30, engine::OtherData{}},
      {4, "far", 68, broken("far")},
      {5, std::string(40, 'n'), 68, broken(std::string(40, 'n'))},
      {6, "tiny", 5, broken("tiny")},
      {8, "表", 2, engine::OtherData{}},
  };
  ASSERT_EQ(listing.entries.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const engine::EntryDescription& got = listing.entries[i];
    const Expected& want = expected[i];
    EXPECT_EQ(got.index, want.index);
    EXPECT_EQ(got.name, want.name) << want.index;
    EXPECT_EQ(got.size, want.size) << want.index;
    ASSERT_EQ(got.kind.index(), want.kind.index()) << want.index;
    if (const auto* sound = std::get_if<engine::SoundFacts>(&got.kind)) {
      const auto& facts = std::get<engine::SoundFacts>(want.kind);
      EXPECT_EQ(sound->channels, facts.channels) << want.index;
      EXPECT_EQ(sound->sampleRate, facts.sampleRate) << want.index;
      EXPECT_EQ(sound->samples, facts.samples) << want.index;
      EXPECT_EQ(sound->seconds, facts.seconds) << want.index;
    } else if (const auto* fault = std::get_if<Fault>(&got.kind)) {
      EXPECT_EQ(*fault, std::get<Fault>(want.kind));
    }
  }
}

TEST(ArchiveListing, EndsAtTheFaultThatEndsTheDirectory) {
  TempDir in;
  fixtures::WriteFile(in / "v.pcs", ArchiveBuilder().Add("a", {}).EntryCount(3).Build());
  const auto listed = engine::ListArchive(in / "v.pcs", All());
  ASSERT_TRUE(std::holds_alternative<engine::ArchiveListing>(listed));
  const auto& listing = std::get<engine::ArchiveListing>(listed);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].name, "a");
  EXPECT_EQ(listing.end, (Fault{FaultCode::BrokenArchive, in / "v.pcs", {}}));
}

TEST(ArchiveListing, GivesTheFaultOfAnArchiveThatDoesNotOpen) {
  TempDir in;
  fixtures::WriteFile(in / "riff.pcs", ArchiveBuilder().Magic("RIFF").Build());
  EXPECT_EQ(std::get<Fault>(engine::ListArchive(in / "riff.pcs", All())),
            (Fault{FaultCode::NotConvertible, in / "riff.pcs", {}}));

  const auto missing = std::get<Fault>(engine::ListArchive(in / "missing.pcs", All()));
  EXPECT_EQ(missing.code, FaultCode::OpenError);
  EXPECT_EQ(missing.subject, in / "missing.pcs");
  EXPECT_FALSE(missing.reason.empty());  // the system's
}

// A read that fails (here: the file cut short after it was opened) ends the
// listing as it ends a conversion, with the read error; the entry is not shown
// as broken.
TEST(ArchiveListing, EndsAtAReadError) {
#ifdef _WIN32
  GTEST_SKIP() << "an open file cannot be cut short here";
#else
  TempDir in;
  const Bytes sound = SoundEntryBlock(Bytes(8));
  const Bytes archive = ArchiveBuilder().Add("a", sound).Add("b", sound).Add("c", sound).Build();
  fixtures::WriteFile(in / "v.pcs", archive);
  const auto listed = engine::ListArchive(in / "v.pcs", [&](std::uint32_t index, std::string_view) {
    if (index == 1) std::filesystem::resize_file(in / "v.pcs", archive.size() - 2 * sound.size());
    return true;
  });
  ASSERT_TRUE(std::holds_alternative<engine::ArchiveListing>(listed));
  const auto& listing = std::get<engine::ArchiveListing>(listed);
  ASSERT_EQ(listing.entries.size(), 1u);
  EXPECT_EQ(listing.entries[0].name, "a");
  EXPECT_EQ(listing.end, (Fault{FaultCode::ReadError, in / "v.pcs", {}}));
#endif
}

}  // namespace
