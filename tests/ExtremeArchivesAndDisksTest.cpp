// Systematic faults: every cut of an archive, a disk that fills at every
// byte, extreme sizes and offsets, random hostile names.
#include <gtest/gtest.h>

#include <random>

#include "TestSupport.h"
#include "engine/archive/SoundLayout.h"
#include "engine/extract/ArchiveWalk.h"
#include "engine/extract/EntryConversion.h"
#include "messages/FaultText.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

using fixtures::ArchiveBuilder;
using fixtures::ArchiveEntry;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::RecordingHost;
using testing_support::TempDir;
namespace msg = messages;

using Walk = testing_support::WalkRecord;

Walk Convert(const Bytes& archive) { return testing_support::RecordWalk(archive); }

// Seven of the messages are followed by the file or entry they are about, so only their start is
// compared. The out-of-memory text has no subject and has to match whole.
bool IsFixedMessage(const std::string& notice) {
  for (const char* prefix :
       {msg::kOpenError, msg::kNotConvertible, msg::kReadError, msg::kBrokenArchive,
        msg::kBrokenEntry, msg::kEntryTooLarge, msg::kWriteError}) {
    if (notice.starts_with(prefix)) return true;
  }
  return notice == msg::kNoMemory;
}

// Cut at every byte: each message is a fixed one, and every file written is
// exactly the file the whole archive gives: no partial or garbage file.
TEST(ExtremeArchivesAndDisks, EveryPrefixOfAnArchive) {
  // Two sound entries stand around a text one, which gives no file and no message, so the whole
  // archive yields exactly two files.
  const Bytes archive = ArchiveBuilder()
                            .Add("a", SoundEntryBlock(fixtures::SpeechLikeCodes(8, 1)))
                            .Add("b", Bytes{'t', 'e', 'x', 't', '!'})
                            .Add("c", SoundEntryBlock(fixtures::SpeechLikeCodes(3, 2)))
                            .Build();
  const Walk whole = Convert(archive);
  ASSERT_EQ(whole.Result.Outcome, engine::WalkOutcome::Completed);
  ASSERT_EQ(whole.Files.size(), 2u);
  // A header of 16 bytes and three records of 14 end at 58. The first block is a 60-byte sound
  // header and 8 code bytes, 68 in all, so "a" ends at 126 and has to convert from cut 126 on.
  const std::size_t directoryEnd = 16 + 3 * 14;
  const std::size_t aEnd = directoryEnd + 68;
  // The loop stops one byte short of the whole archive, so each cut lacks something and has to be
  // reported. A silent walk would hide the loss from the user.
  for (std::size_t cut = 0; cut < archive.size(); ++cut) {
    const Walk walk = Convert(Bytes(archive.begin(), archive.begin() + static_cast<long>(cut)));
    ASSERT_FALSE(walk.Notices.empty()) << "cut " << cut;
    for (const std::string& notice : walk.Notices) EXPECT_TRUE(IsFixedMessage(notice)) << notice;
    // With fewer than 16 bytes the archive's own header is incomplete. That gives a single message
    // and no attempt at entries.
    if (cut < 16) {
      ASSERT_EQ(walk.Notices.size(), 1u) << "cut " << cut;
      EXPECT_TRUE(walk.Notices[0].starts_with(msg::kNotConvertible)) << "cut " << cut;
    }
    // Files from a cut archive are compared with those of the whole one by name and by content, so
    // a WAV shortened along with its input would fail here.
    for (const auto& [name, bytes] : walk.Files) {
      ASSERT_TRUE(whole.Files.count(name)) << "cut " << cut << ": " << name;
      EXPECT_EQ(bytes, whole.Files.at(name)) << "cut " << cut << ": " << name;
    }
    // An entry whose record and data lie before the cut is converted.
    EXPECT_EQ(walk.Files.count("a.wav"), cut >= aEnd ? 1u : 0u) << "cut " << cut;
  }
}

// Walks the claimed size across each boundary. Below 4 bytes the "ACCS" mark does not fit, so the
// entry is passed over silently; from 4 to 59 the mark is there but the 60-byte header is not,
// which is a broken entry. At 60 there are no codes and the file is a bare 44-byte WAV header.
// Each further byte holds two codes, thus two 16-bit samples: 61 gives 44 + 4 = 48.
TEST(ExtremeArchivesAndDisks, ExtremeDataSizes) {
  struct Case {
    std::uint32_t dataSize;
    std::vector<std::string> notices;
    std::size_t fileSize;  // 0: no file
  };
  const std::string broken = msg::kBrokenEntry + std::string("e");
  // The block holds 200 bytes that begin "ACCS"; the record claims dataSize.
  const std::vector<Case> cases = {
      {0, {}, 0},
      {1, {}, 0},
      {3, {}, 0},
      {4, {broken}, 0},
      {59, {broken}, 0},
      {60, {}, 44},
      {61, {}, 48},
      {200, {}, 44 + 4 * 140},
      {201, {broken}, 0},
      {0x7FFFFFFFu, {broken}, 0},
      {0x80000000u, {broken}, 0},
      {0xFFFFFFFFu, {broken}, 0},
  };
  // 60 header bytes and 140 codes make the 200 bytes that the table relies on: a claim of 200 uses
  // them all, and 201 asks for one byte more than there is.
  const Bytes block = SoundEntryBlock(Bytes(140, 0x17));
  for (const Case& c : cases) {
    // Only the size in the record is replaced; the block itself is stored whole. The outcome
    // therefore depends on the claim and not on damaged data.
    const Walk walk = Convert(ArchiveBuilder().Add({"e", block, {}, {}, c.dataSize}).Build());
    EXPECT_EQ(walk.Notices, c.notices) << c.dataSize;
    EXPECT_EQ(walk.Files.size(), c.fileSize ? 1u : 0u) << c.dataSize;
    if (c.fileSize) {
      EXPECT_EQ(walk.Files.begin()->second.size(), c.fileSize) << c.dataSize;
    }
  }
}

// A count from 0x80000000 up is refused before any entry is converted, while 0x7FFFFFFF is still
// walked: the real entry is written first, and the walk fails on the records after it. A count of
// 0 is a valid, empty archive.
TEST(ExtremeArchivesAndDisks, ExtremeEntryCountsAndOffsets) {
  const Bytes block = SoundEntryBlock({7});
  for (std::uint32_t count : {0u, 1u, 2u, 59u, 60u, 61u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
    const Walk walk = Convert(ArchiveBuilder().Add("e", block).EntryCount(count).Build());
    EXPECT_EQ(walk.Files.size(), count == 0 || count >= 0x80000000u ? 0u : 1u) << count;
    if (count >= 0x80000000u) {
      EXPECT_EQ(walk.Notices.size(), 1u);
      EXPECT_TRUE(walk.Notices[0].starts_with(msg::kNotConvertible)) << count;
    } else if (count > 1) {
      // The records after the real one are read from its data and run out.
      EXPECT_EQ(walk.Result.Outcome, engine::WalkOutcome::Failed) << count;
      EXPECT_TRUE(walk.Notices.back().starts_with(msg::kBrokenArchive)) << count;
    } else {
      EXPECT_TRUE(walk.Notices.empty()) << count;
    }
  }
  // Positions past 32 bits, past the file, and right at its end.
  struct Offset {
    std::uint32_t dataOffset;
    bool converted;
  };
  for (const Offset& o : std::vector<Offset>{{0xFFFFFFFFu, false},
                                             {0xFFFFFFF0u, false},
                                             {0x80000000u, false},
                                             {0x7FFFFFFFu, false},
                                             {0, true}}) {
    // The block is the same in each round, and offset 0 converts it, so the other four rounds fail
    // because of their offset alone.
    const Walk walk = Convert(ArchiveBuilder().Add({"e", block, {}, o.dataOffset, {}}).Build());
    EXPECT_EQ(walk.Files.size(), o.converted ? 1u : 0u) << o.dataOffset;
    EXPECT_EQ(walk.Notices.size(), o.converted ? 0u : 1u) << o.dataOffset;
  }
}

// Names of random bytes and of the pieces that paths are made of: whatever
// is refused or taken, nothing is written outside the output folder.
TEST(ExtremeArchivesAndDisks, RandomHostileNamesStayInTheOutputFolder) {
  // The output folder lies one level down inside the temporary one, so that a name climbing out
  // with ".." leaves its file where parent.Files() finds it. "sub" exists beforehand so that names
  // leading into a subfolder can succeed too.
  TempDir parent;
  std::filesystem::create_directories(parent.path() / "out" / "sub");
  RecordingHost host("unused", TempDir::Utf8(parent.path() / "out") + "/");
  // The pair 0x95 0x5C is one Shift-JIS character whose second byte equals a backslash, which a
  // bytewise search for separators would split. The zero byte needs the length constructor, since
  // a literal would end at it.
  const std::vector<std::string> pieces = {"..",      ".",        "\\",   "/",
                                           ":",       "C:",       "c:\\", "\\\\",
                                           "\\\\?\\", "sub",      "a",    std::string(1, '\0'),
                                           "\x81",    "\x95\x5c", "\x80", "\xff",
                                           "~"};
  // A fixed seed gives the same 3000 names on each run, so a failure can be repeated.
  std::mt19937 random(2026);
  const Bytes block = SoundEntryBlock({7});
  int taken = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string name;
    // Each round goes on with a chance of 5 in 6, so about one name in six is empty. A third of
    // the additions are a random byte, the others a piece.
    while (name.size() < 32 && random() % 6 != 0) {
      name += random() % 3 == 0 ? std::string(1, static_cast<char>(random()))
                                : pieces[random() % pieces.size()];
    }
    // The last piece can overshoot: 31 bytes and a piece of 4 make 35, which is cut back to 32.
    name.resize(std::min<std::size_t>(name.size(), 32));
    taken += testing_support::ConvertEntry(host, block,
                                           testing_support::EntryRecord(name, block.size())) ==
             testing_support::EntryResult::Written;
  }
  for (const auto& [path, bytes] : parent.Files()) {
    EXPECT_TRUE(path.starts_with("out/")) << path;
    EXPECT_TRUE(path.ends_with(".wav")) << path;
  }
  // Both outcomes have to occur. If all names were refused, or all taken, the checks above would
  // show little.
  EXPECT_GT(taken, 0);
  EXPECT_LT(taken, 3000);
}

#ifndef _WIN32
// A disk that fills at every byte of an entry's output.
TEST(ExtremeArchivesAndDisks, DiskFullAtEveryByte) {
  TempDir out;
  RecordingHost host("unused", out.AsOutputDir());
  const Bytes block = SoundEntryBlock(fixtures::SpeechLikeCodes(25, 3));
  const engine::IndexedEntry record = testing_support::EntryRecord("v", block.size());
  // The WAV header and 25 code bytes at 4 bytes of samples each: 144.
  const std::size_t total = 44 + 25 * 4;
  const Bytes old = {'o', 'l', 'd'};
  // Exceeding the file size limit raises SIGXFSZ, which by default ends the process. Once it is
  // ignored, the write fails with an error instead, as on a full disk.
  auto previous = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Limits 0 to 143 fail at each possible byte; 144 is the first at which the whole file fits.
  for (std::size_t limit = 0; limit <= total; ++limit) {
    // Written while the normal limit holds, since the cap applies to this process's own files as
    // well.
    fixtures::WriteFile(out / "v.wav", old);
    host.Notices.clear();
    // Only the soft limit is lowered. The hard limit stays, so an ordinary user can raise the soft
    // one again after the conversion.
    rlimit capped = saved;
    capped.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &capped);
    const auto result = testing_support::ConvertEntry(host, block, record);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Listed after the limit is back. Exactly one file means that the target is there and nothing
    // was left beside it.
    const auto files = out.Files();
    ASSERT_EQ(files.size(), 1u) << "no temporary file is left; limit " << limit;
    if (limit < total) {
      EXPECT_EQ(result, testing_support::EntryResult::Fatal) << limit;
      EXPECT_EQ(host.Notices, std::vector<std::string>{msg::kWriteError + std::string("v")})
          << limit;
      EXPECT_EQ(files.at("v.wav"), old) << "the earlier file is never lost; limit " << limit;
    } else {
      EXPECT_EQ(result, testing_support::EntryResult::Written);
      EXPECT_EQ(files.at("v.wav").size(), total);
    }
  }
  std::signal(SIGXFSZ, previous);
}

// An output folder the user may not write to: checked in a child process
// that gives up root, since root writes anywhere.
TEST(ExtremeArchivesAndDisks, UnwritableOutputFolder) {
  TempDir out;
  fixtures::WriteFile(out / "v.wav", Bytes{'o', 'l', 'd'});
  // Nobody may write, but reading and entering stay allowed, so the refusal comes from creating a
  // file and not from finding the folder.
  std::filesystem::permissions(
      out.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                      std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                      std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  // Giving up root cannot be undone here, so only the child does it and the parent can still
  // restore the folder. The child leaves by _exit, which runs no destructors, so its copy of `out`
  // does not touch the folder the parent still needs.
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because after setuid the process may no longer change it. Exit code 3
    // tells a failed change of user from a failed check, which gives 1.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    RecordingHost host("unused", out.AsOutputDir());
    const Bytes block = SoundEntryBlock({7});
    // "v.x" becomes "v.wav", the name of the file already there, so the attempt is aimed at an
    // existing file.
    const engine::IndexedEntry record = testing_support::EntryRecord("v.x", block.size());
    // The message has to be the one for opening, not for writing: the failure comes before any
    // byte is written.
    const bool refused =
        testing_support::ConvertEntry(host, block, record) == testing_support::EntryResult::Fatal &&
        host.Notices == std::vector<std::string>{msg::kOpenError + std::string("v.x")};
    ::_exit(refused ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit code means something only if the child ended normally, so WIFEXITED is asked first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  // Write permission has to return before `out` goes out of scope, or its contents could not be
  // deleted.
  std::filesystem::permissions(out.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(out.Files(), (std::map<std::string, Bytes>{{"v.wav", Bytes{'o', 'l', 'd'}}}));
}
#endif

}  // namespace
