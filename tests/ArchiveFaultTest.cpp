// Malformed archives and hostile entry names.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/extract/ArchiveWalk.h"
#include "messages/FaultText.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::ArchiveEntry;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::RecordingHost;
using testing_support::TempDir;
namespace msg = messages;

using testing_support::RecordWalk;

const Bytes kGoodSound = SoundEntryBlock({0x07, 0x0F});

// An unusable entry is reported and passed over; the entries around it are
// still converted.
TEST(ArchiveFaults, BrokenEntriesArePassedOver) {
  struct Case {
    const char* what;
    ArchiveEntry entry;
    std::string notice;
  };
  const std::vector<Case> cases = {
      {"data past the end",
       {"far", kGoodSound, {}, 0x00FFFFFFu, {}},
       msg::kBrokenEntry + std::string("far")},
      {"size past the end",
       {"long", kGoodSound, {}, {}, 0xFFFFFFFFu},
       msg::kBrokenEntry + std::string("long")},
      {"offset overflows 32 bits",
       {"wrap", kGoodSound, {}, 0xFFFFFFF0u, {}},
       msg::kBrokenEntry + std::string("wrap")},
      {"sound shorter than its header",
       {"tiny", Bytes{'A', 'C', 'C', 'S', 0}, {}, {}, {}},
       msg::kBrokenEntry + std::string("tiny")},
      {"name longer than a record holds",
       {std::string(40, 'n'), kGoodSound, {}, {}, {}},
       msg::kBrokenEntry + std::string(40, 'n')},
  };
  for (const Case& c : cases) {
    auto walk = RecordWalk(
        ArchiveBuilder().Add("first", kGoodSound).Add(c.entry).Add("last", kGoodSound).Build());
    EXPECT_EQ(walk.Result.Outcome, engine::WalkOutcome::Completed) << c.what;
    EXPECT_EQ(walk.Result.EntriesPassedOver, 1u) << c.what;
    EXPECT_EQ(walk.Notices, std::vector<std::string>{c.notice}) << c.what;
    EXPECT_EQ(walk.Position, 3) << c.what;
    auto files = walk.Files;
    EXPECT_EQ(files.size(), 2u) << c.what;
    EXPECT_EQ(files["first.wav"], files["last.wav"]) << c.what;
  }
}

TEST(ArchiveFaults, TruncatedDirectoryEndsTheWalkAfterWholeFiles) {
  // One more record is promised than the directory holds: the phantom record
  // is read from the data area and runs past the end of the file.
  auto walk = RecordWalk(ArchiveBuilder().Add("a", kGoodSound).EntryCount(2).Build());
  EXPECT_EQ(walk.Result.Outcome, engine::WalkOutcome::Failed);
  EXPECT_EQ(walk.Notices, std::vector<std::string>{msg::kBrokenArchive + walk.ArchivePath});
  EXPECT_EQ(walk.Position, 1);
  EXPECT_EQ(walk.Files["a.wav"].size(), 44u + 8u);

  // Cut inside the directory itself.
  Bytes full = ArchiveBuilder().Add("a", kGoodSound).Add("b", kGoodSound).Build();
  for (std::size_t cut : {std::size_t{16}, std::size_t{17}, std::size_t{16 + 14 + 5}}) {
    auto cutWalk = RecordWalk(Bytes(full.begin(), full.begin() + static_cast<long>(cut)));
    EXPECT_EQ(cutWalk.Result.Outcome, engine::WalkOutcome::Failed) << "cut " << cut;
    EXPECT_EQ(cutWalk.Notices.back(), msg::kBrokenArchive + cutWalk.ArchivePath);
    EXPECT_TRUE(cutWalk.Files.empty());
  }
}

// Whatever a name says, nothing is written outside the output folder: the
// name is refused like one the file system rejects, and the walk ends.
TEST(ArchiveFaults, HostileNamesNeverLeaveTheOutputFolder) {
  for (const std::string name : {"..\\escape", "..\\..\\escape", "sub\\..\\..\\escape", "\\escape",
                                 "\\\\host\\share\\escape", "C:escape", "C:\\escape", "/tmp/escape",
                                 "../escape.x", "a\\\\b", "x\x81"}) {
    TempDir in, parent;
    std::filesystem::create_directory(parent.path() / "out");
    std::filesystem::create_directory(parent.path() / "out" / "sub");
    fixtures::WriteFile(in / "voice.pcs",
                        ArchiveBuilder().Add(name, kGoodSound).Add("after", kGoodSound).Build());
    RecordingHost host(in / "voice.pcs", (parent.path() / "out").string() + "/");
    EXPECT_EQ(host.Convert().Outcome, engine::WalkOutcome::Fatal) << name;
    ASSERT_EQ(host.Notices.size(), 1u) << name;
    EXPECT_TRUE(host.Notices[0].starts_with(msg::kOpenError)) << name;
    EXPECT_TRUE(parent.Files().empty()) << name;
    EXPECT_FALSE(std::filesystem::exists("/tmp/escape.wav"));
  }
}

}  // namespace
