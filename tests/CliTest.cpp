// pcs2wav end to end, as a script would run it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "GoldenTable.h"
#include "Sha256.h"
#include "Subprocess.h"
#include "TestSupport.h"
#include "engine/codec/AdpcmDecoder.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::ExpectedWave;
using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::TempDir;

const std::string kPcs2wav = PCS2WAV_PATH;

ProcessResult Pcs2wav(std::vector<std::string> args,
                      const testing_support::ProcessOptions& options = {}) {
  args.insert(args.begin(), kPcs2wav);
  return RunProcess(args, options);
}

using testing_support::WaveOf;

using Pcs2Wav = testing_support::InputAndOutputFolders;

TEST_F(Pcs2Wav, UsageErrorsAndInformation) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* outStart;
    const char* errStart;
  };
  for (const Case& c :
       std::vector<Case>{{{}, 2, "", "pcs2wav: no archive given"},
                         {{"--bogus", "a.pcs"}, 2, "", "pcs2wav: unknown option '--bogus'"},
                         {{"a.pcs", "-o"}, 2, "", "pcs2wav: option '-o' needs a folder"},
                         {{"-j0", "a.pcs"}, 2, "", "pcs2wav: invalid number of jobs '0'"},
                         {{"a.pcs", "-e"}, 2, "", "pcs2wav: option '-e' needs a pattern"},
                         // A long option's start, when it starts no other, as getopt_long.
                         {{"--vers"}, 0, "pcs2wav 1.0.0\n", ""},
                         {{"--ver=1"}, 2, "", "pcs2wav: option '--version' takes no value"},
                         {{"--j", "4", "a.pcs"},
                          2,
                          "",
                          "pcs2wav: option '--j' is ambiguous; possibilities: '--json' '--jobs'\n"},
                         {{"--help"}, 0, "Usage: pcs2wav", ""},
                         {{"--version"}, 0, "pcs2wav 1.0.0\n", ""}}) {
    auto r = Pcs2wav(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_TRUE(r.out.starts_with(c.outStart)) << r.out;
    EXPECT_TRUE(r.err.starts_with(c.errStart)) << r.err;
  }
}

TEST_F(Pcs2Wav, ConvertsJapaneseNamesByteExactIntoANewFolder) {
  const Bytes a = fixtures::SpeechLikeCodes(2000, 1), b = fixtures::SpeechLikeCodes(3, 2);
  const fixtures::SoundFormat stereo{2, 11025, 44100, 4, 16};
  const std::string archive =
      Put("音声.PCS", ArchiveBuilder()
                          .Add("\x90\xba_01.snd", SoundEntryBlock(a))
                          .Add("text", Bytes{'t', 'x', 't'})
                          .Add("\x87\x40\x81\x60", SoundEntryBlock(b, stereo))
                          .Build());
  const std::string target = out / "新しい/フォルダ";
  auto r = Pcs2wav({"-o", target, archive});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "") << "quiet when stderr is no terminal";
  std::map<std::string, Bytes> files;
  for (const auto& e : std::filesystem::directory_iterator(target)) {
    files[e.path().filename().string()] = fixtures::ReadFile(e.path().string());
  }
  EXPECT_EQ(files, (std::map<std::string, Bytes>{{"声_01.wav", WaveOf(a)},
                                                 {"①～.wav", WaveOf(b, stereo)}}));
}

TEST_F(Pcs2Wav, ListsTheDirectoryAndWritesNothing) {
  const std::string archive = Put("v.pcs", ArchiveBuilder()
                                               .Add("a001", SoundEntryBlock(Bytes(11025)))
                                               .Add("\x95\x5c", Bytes{1, 2, 3})
                                               .Build());
  auto r = Pcs2wav({"-l", "-o", out.path().string(), archive});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "index\tname\tsize\ttype\tchannels\trate\tsamples\tseconds\n"
            "0\ta001\t11085\tsound\t1\t22050\t22050\t1.000\n"
            "1\t表\t3\tother\n");
  EXPECT_TRUE(out.Files().empty());
}

// The listing says what the conversion will do with each entry: a broken
// one with why, a sound too large for a WAV file as such, each with the
// message on stderr that the conversion gives, and exit status 1 as for
// the conversion. The large sound's data is a sparse file's hole.
TEST_F(Pcs2Wav, ListsEachEntryAsTheConversionWillTreatIt) {
  constexpr std::uint32_t kLarge = 60 + (0xFFFFFFFFu - 36) / 4 + 1;  // one code byte too many
  const std::string longName(40, 'n');
  const Bytes head = SoundEntryBlock({});
  const Bytes built = ArchiveBuilder()
                          .Add("a001", SoundEntryBlock(Bytes(11025)))
                          .Add(longName, Bytes{1})
                          .Add({"big", head, std::nullopt, std::nullopt, kLarge})
                          .Build();
  const std::string archive = Put("v.pcs", built);
  std::error_code error;
  std::filesystem::resize_file(fixtures::PathFromUtf8(archive), built.size() - head.size() + kLarge,
                               error);
  if (error) GTEST_SKIP() << "no sparse file of 1 GiB here: " << error.message();
  const std::string told =
      "データが壊れています！\n" + longName + "\nデータが大きすぎます！\nbig\n";
  auto r = Pcs2wav({"-l", archive});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out,
            "index\tname\tsize\ttype\tchannels\trate\tsamples\tseconds\n"
            "0\ta001\t11085\tsound\t1\t22050\t22050\t1.000\n"
            "1\t" +
                longName +
                "\t1\tbroken\tthe name is longer than a record's 32 bytes\n"
                "2\tbig\t" +
                std::to_string(kLarge) +
                "\ttoo-large\tits WAV file would pass the 4 GiB of the 32-bit RIFF sizes\n");
  EXPECT_EQ(r.err, told);
  r = Pcs2wav({"-q", "-o", out.path().string(), archive});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, told) << "the conversion says the same";
  EXPECT_EQ(out.Files().size(), 1u);
}

TEST_F(Pcs2Wav, ReportsFailuresAndGoesOnWithTheNextArchive) {
  const std::string bad = Put("bad.pcs", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0});
  const std::string missing = in / "missing.pcs";
  const std::string good =
      Put("good.pcs", ArchiveBuilder().Add("ok", SoundEntryBlock({7})).Build());
  auto r = Pcs2wav({"-o", out.path().string(), bad, missing, good});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "このファイルは変換できません！\n" + bad + "\nファイルオープンエラー！\n" +
                       missing + "\nNo such file or directory\n");
  EXPECT_EQ(out.Files().size(), 1u);

  // A name that would leave the folder ends the run at once.
  const std::string hostile =
      Put("h.pcs", ArchiveBuilder().Add("..\\x.snd", SoundEntryBlock({7})).Build());
  r = Pcs2wav({"-o", out.path().string(), hostile, good});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, hostile + ": ファイルオープンエラー！\n..\\x.snd\n");
}

// A conversion whose stderr's reader is gone converts all it can, and its
// exit status is the conversion's: 0 when all converted (nothing was told),
// 1 after a failure whose message went nowhere.
TEST_F(Pcs2Wav, AConversionIntoAClosedStderrKeepsItsOwnStatus) {
  const std::string good =
      Put("good.pcs", ArchiveBuilder().Add("ok", SoundEntryBlock({7})).Build());
  const std::string missing = in / "missing.pcs";
  testing_support::ProcessOptions closed;
  closed.stderrReaderGone = true;
  EXPECT_EQ(Pcs2wav({"-o", out.path().string(), good}, closed).exitCode, 0);
  std::filesystem::remove(out / "ok.wav");
  EXPECT_EQ(Pcs2wav({"-o", out.path().string(), missing, good}, closed).exitCode, 1);
  EXPECT_EQ(out.Files().size(), 1u) << "the good archive converted all the same";
}

// Both helps are read on a plain 80-column terminal, where a 80th column
// wraps: every line keeps to 79.
TEST_F(Pcs2Wav, HelpFitsAnEightyColumnTerminal) {
  for (const std::string& program : {std::string(kPcs2wav), std::string(WAV2PCS_PATH)}) {
    auto r = RunProcess({program, "--help"});
    ASSERT_EQ(r.exitCode, 0) << program;
    std::istringstream text(r.out);
    for (std::string line; std::getline(text, line);) {
      EXPECT_LE(line.size(), 79u) << program << ": " << line;
    }
  }
}

// Every write to stdout is checked, to its close: a listing, a table or a
// help text that could not be written is a failure, as in coreutils. A
// reader that goes away ends the program without a word.
TEST_F(Pcs2Wav, AFailedWriteToStdoutIsAFailure) {
  const std::string archive =
      Put("v.pcs", ArchiveBuilder().Add("a001", SoundEntryBlock(Bytes(100))).Build());
  fixtures::WriteFile(out / "a001.wav", WaveOf(Bytes(100)));
  struct Case {
    std::string program;
    std::vector<std::string> args;
  };
  const std::string wav2pcs = WAV2PCS_PATH;
  const std::string full = std::string(": write error: ") + std::strerror(ENOSPC) + "\n";
  for (const Case& c : std::vector<Case>{{kPcs2wav, {"-l", archive}},
                                         {kPcs2wav, {"--help"}},
                                         {kPcs2wav, {"--version"}},
                                         {wav2pcs, {"-n", archive, out / "a001.wav"}},
                                         {wav2pcs, {"--help"}},
                                         {wav2pcs, {"--version"}}}) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), c.program);
    const std::string label = args[0] + " " + args[1];
    auto r = RunProcess(args);
    EXPECT_EQ(r.exitCode, 0) << label << r.err;
    EXPECT_NE(r.out, "") << label;
    testing_support::ProcessOptions toFull;
    toFull.stdoutFile = "/dev/full";
    r = RunProcess(args, toFull);
    EXPECT_EQ(r.exitCode, 1) << label;
    const std::string tool = std::filesystem::path(c.program).filename().string();
    EXPECT_EQ(r.err, tool + full) << label;
  }

  // Many rows, a reader that takes the first bytes only.
  ArchiveBuilder many;
  for (int i = 0; i < 20000; ++i) many.Add("entry" + std::to_string(i), Bytes{});
  const std::string big = Put("big.pcs", many.Build());
  testing_support::ProcessOptions head;
  head.closeStdoutAfter = 100;
  auto r = Pcs2wav({"-l", big}, head);
  EXPECT_EQ(r.exitCode, 141) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.substr(0, 15), "index\tname\tsize");
}

TEST_F(Pcs2Wav, TheOutputFolderAppearsOnlyForAVoiceArchive) {
  const std::string bad = Put("bad.pcs", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0});
  const std::string good =
      Put("good.pcs", ArchiveBuilder().Add("ok", SoundEntryBlock({7})).Build());
  auto r = Pcs2wav({"-o", out / "new", bad});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_FALSE(std::filesystem::exists(out / "new"));
  r = Pcs2wav({"-o", out / "new", bad, good});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(fixtures::ReadFile(out / "new/ok.wav"), WaveOf({7}));

  // A file where the folder should be is named as such.
  r = Pcs2wav({"-o", good, good});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "pcs2wav: '" + good + "' is not a folder\n");
  r = Pcs2wav({"-o", good + "/sub", good});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err,
            "pcs2wav: cannot create the output folder '" + good + "/sub'\nNot a directory\n");
}

TEST_F(Pcs2Wav, SeveralArchivesAreNamedInListsAndMessages) {
  const std::string a = Put("a.pcs", ArchiveBuilder().Add("x", SoundEntryBlock({7})).Build());
  const std::string b = Put("b.pcs", ArchiveBuilder().Add("y", Bytes{1}).Build());
  auto r = Pcs2wav({"-l", a, b});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string heading = "index\tname\tsize\ttype\tchannels\trate\tsamples\tseconds\n";
  EXPECT_EQ(r.out, a + ":\n" + heading + "0\tx\t61\tsound\t1\t22050\t2\t0.000\n\n" + b + ":\n" +
                       heading + "0\ty\t1\tother\n");
  const std::string broken =
      Put("c.pcs", ArchiveBuilder().Add(std::string(40, 'n'), Bytes{1}).Build());
  r = Pcs2wav({"-o", out.path().string(), a, broken});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, broken + ": データが壊れています！\n" + std::string(40, 'n') + "\n");
}

// An entry is decoded and written a piece at a time: a 24 MB entry, whose
// samples alone are 96 MB, converts within an 80 MB address space, at one
// job and at many.
TEST_F(Pcs2Wav, ALargeEntryNeedsNoMoreMemoryThanItsPieces) {
#ifdef PCS2WAV_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
  const Bytes codes(24u << 20, 0x11);
  const std::string archive =
      Put("big.pcs", ArchiveBuilder().Add("big", SoundEntryBlock(codes)).Build());
  const Bytes expected = WaveOf(codes);
  for (const char* jobs : {"1", "4"}) {
    fixtures::WriteFile(out / "big.wav", Bytes{'o', 'l', 'd'});
    testing_support::ProcessOptions limited;
    limited.addressSpaceLimit = 80u << 20;
    auto r = Pcs2wav({"-j", jobs, "-o", out.path().string(), archive}, limited);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(out.Files() == (std::map<std::string, Bytes>{{"big.wav", expected}})) << jobs;
  }
}

TEST_F(Pcs2Wav, InterruptFinishesTheEntryInProgressAndStops) {
  // Every record names the first entry's block, so the archive is small
  // while its conversion would take seconds: far longer than the signal
  // takes to arrive, however loaded the machine.
  constexpr int kEntries = 1024;
  const Bytes codes = fixtures::SpeechLikeCodes(1u << 19, 3);
  const std::string archive =
      Put("many.pcs", testing_support::RecordsOfOneBlock(SoundEntryBlock(codes), kEntries));
  testing_support::ProcessOptions interrupt;
  interrupt.whileRunning = [&](pid_t pid) {
    if (!std::filesystem::exists(out / "e0.wav")) return false;
    ::kill(pid, SIGINT);
    return true;
  };
  interrupt.timeoutSeconds = 120;
  auto r = Pcs2wav({"-j", "1", "-o", out.path().string(), archive}, interrupt);
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_EQ(r.err, "変換中止しました。\n");
  auto files = out.Files();
  EXPECT_GE(files.size(), 1u);
  EXPECT_LT(files.size(), static_cast<std::size_t>(kEntries));
  const Bytes whole = WaveOf(codes);
  for (const auto& [name, bytes] : files) EXPECT_EQ(bytes, whole) << name;
}

// The command line writes the golden table's files with one job, the
// window's walk, and with many.
TEST_F(Pcs2Wav, WritesTheGoldenFilesWithOneJobAndWithMany) {
  const testing_support::Table table = testing_support::ReadTable();
  for (const std::string jobs : {"1", "8"}) {
    for (const testing_support::GoldenFixture& f : testing_support::Fixtures()) {
      TempDir folder;
      std::filesystem::create_directory(folder.path() / "sub");
      const std::string archive = Put(f.name + ".pcs", f.archive.Build());
      auto r = Pcs2wav({"-q", "-j", jobs, "-o", folder.path().string(), archive});
      EXPECT_EQ(r.exitCode, 0) << r.err;
      testing_support::Table written;
      for (const auto& [path, bytes] : folder.Files()) {
        written[{f.name, path}] = testing_support::Sha256Hex(bytes);
      }
      EXPECT_EQ(written, testing_support::Only(table, f.name))
          << "-j " << jobs << ": archive " << f.name << " converts to\n"
          << testing_support::Show(written);
    }
  }
}

}  // namespace
