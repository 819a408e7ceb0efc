// What pcs2wav writes to stdout: the listing as each record is read, the
// listing as JSON (checked by Python's own parser), and one entry's WAV file
// (-c).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Subprocess.h"
#include "Terminal.h"
#include "TestSupport.h"
#include "engine/codec/AdpcmDecoder.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::ProcessResult;
using testing_support::RunProcess;

using Pcs2WavStdout = testing_support::InputAndOutputFolders;

ProcessResult Pcs2wav(std::vector<std::string> args,
                      const testing_support::ProcessOptions& options = {}) {
  args.insert(args.begin(), PCS2WAV_PATH);
  return RunProcess(args, options);
}

std::string Hex(std::string_view bytes) {
  std::string hex;
  char digits[3];
  for (char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
    hex += digits;
  }
  return hex;
}

// The document as Python's json module reads it, a line for each archive and
// entry, every text as the hex of its UTF-8 bytes: no escape of the
// program's is taken on trust.
std::string ParsedByPython(const std::string& document, const std::string& folder) {
  const std::string file = folder + "/listing.json";
  std::ofstream(file, std::ios::binary) << document;
  static const char kScript[] = R"(
import json, sys
def text(s): return s.encode('utf-8').hex()
def seconds(v): return 'null' if v is None else '%.9f' % v
doc = json.load(open(sys.argv[1], encoding='utf-8'))
for a in doc['archives']:
    f = a['fault']
    print('archive', text(a['path']), '-' if f is None else f['code'] + ' ' + text(f['message']) +
          ' ' + text(f.get('reason', '')))
    for e in a['entries']:
        sound = e['type'] in ('sound', 'too-large')
        print(e['index'], text(e['name']), e.get('name_hex', '-'), e['size'], e['type'],
              *([e['channels'], e['rate'], e['samples'], e['frames'], seconds(e['seconds'])]
                if sound else []),
              *([text(e['reason'])] if e['type'] in ('broken', 'too-large') else []))
)";
  const ProcessResult r = RunProcess({"/usr/bin/env", "python3", "-c", kScript, file});
  EXPECT_EQ(r.exitCode, 0) << r.err << document;
  return r.out;
}

std::string Seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9f", value);
  return text;
}

TEST_F(Pcs2WavStdout, ListsAsJsonThatAParserReads) {
  const fixtures::SoundFormat stereo{2, 11025, 44100, 4, 16};
  const fixtures::SoundFormat noRate{0, 0, 0, 0, 16};
  const std::string longName(40, 'n');
  const std::string odd =
      Put("奇妙な\"名\".pcs", ArchiveBuilder()
                                  .Add("a\"b", SoundEntryBlock(Bytes(11025)))
                                  .Add("c\\d", Bytes{1, 2, 3})
                                  .Add("t\tb", Bytes{})
                                  .Add("\x81", Bytes{4})
                                  .Add("\x90\xBA\x97\x44", SoundEntryBlock(Bytes(4), stereo))
                                  .Add(longName, Bytes{5})
                                  .Add("\x7F\\x", SoundEntryBlock(Bytes(2), noRate))
                                  .Add(std::string("ab\0cd", 5), Bytes{7})
                                  .Add(std::string("e\0", 2), Bytes{8})
                                  .Build());
  // A directory of three records that holds one.
  const std::string cut =
      Put("cut.pcs", ArchiveBuilder().Add("only", Bytes{6}).EntryCount(3).Build());
  const std::string missing = in / "missing.pcs";

  auto r = Pcs2wav({"--json", odd, cut, missing});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  const std::string broken = Hex("the name is longer than a record's 32 bytes");
  // Samples count every channel's values, frames one value of each: 8 and 4
  // for the stereo entry of 4 code bytes. A name cut at a NUL has the stored
  // bytes after it in name_hex.
  EXPECT_EQ(
      ParsedByPython(r.out, in.path().string()),
      "archive " + Hex(odd) + " -\n" + "0 " + Hex("a\"b") + " - 11085 sound 1 22050 22050 22050 " +
          Seconds(1.0) + "\n" + "1 " + Hex("c\\d") + " - 3 other\n" + "2 " + Hex("t\\x09b") +
          " 740962 0 other\n" + "3 " + Hex("\\x81") + " 81 1 other\n" + "4 " + Hex("声優") +
          " - 64 sound 2 11025 8 4 " + Seconds(8.0 / 2 / 11025) + "\n" + "5 " + Hex(longName) +
          " - 1 broken " + broken + "\n" + "6 " + Hex("\\x7F\\x") +
          " 7f5c78 62 sound 0 0 4 None null\n" + "7 " + Hex("ab") + " 6162006364 1 other\n" + "8 " +
          Hex("e") + " 6500 1 other\n" + "archive " + Hex(cut) + " broken-archive " +
          Hex("ファイルが壊れています！\n" + cut) + " \n" + "0 " + Hex("only") + " - 1 other\n" +
          "archive " + Hex(missing) + " open-error " + Hex("ファイルオープンエラー！\n" + missing) +
          " " + Hex("No such file or directory") + "\n");
  // The faults are told on stderr too, as --list tells them, and the broken
  // entry as the conversion tells it.
  EXPECT_EQ(r.err, odd + ": データが壊れています！\n" + longName + "\nファイルが壊れています！\n" +
                       cut + "\nファイルオープンエラー！\n" + missing +
                       "\nNo such file or directory\n");

  // -e chooses, here by a '/' for the name's '\', and --list --json is the same.
  r = Pcs2wav({"--list", "--json", "-e", "c/d", "-e", "#4", odd});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ParsedByPython(r.out, in.path().string()),
            "archive " + Hex(odd) + " -\n" + "1 " + Hex("c\\d") + " - 3 other\n" + "4 " +
                Hex("声優") + " - 64 sound 2 11025 8 4 " + Seconds(8.0 / 2 / 11025) + "\n");
  r = Pcs2wav({"--json", "-e", "nothing", odd});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(ParsedByPython(r.out, in.path().string()), "archive " + Hex(odd) + " -\n");
  EXPECT_EQ(r.err, "pcs2wav: no entry matches 'nothing'\n");
}

// The rows go out as the records are read, a piece at a time: while the
// reader takes nothing, a pipe fills and the program waits, having read only
// a little of a large directory.
TEST_F(Pcs2WavStdout, ListsEachRowAsItsRecordIsRead) {
  ArchiveBuilder builder;
  for (int i = 0; i < 300000; ++i) builder.Add("e" + std::to_string(i), Bytes{});
  const Bytes archive = builder.Build();
  const std::string path = Put("big.pcs", archive);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::execl(PCS2WAV_PATH, PCS2WAV_PATH, "-l", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  pollfd ready{fds[0], POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, -1), 1);
  // Read before a byte of the pipe is taken, so that the program can have
  // written no more than the pipe holds and one piece waiting.
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::uint64_t readSoFar = 0;
  for (std::string key; io >> key;) {
    if (key == "rchar:") io >> readSoFar;
  }
  std::string listing;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) {
    listing.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = -1;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_GT(readSoFar, 0u);
  EXPECT_LT(readSoFar, archive.size() / 2) << "the first row came after the whole directory";
  EXPECT_TRUE(listing.ends_with("\n299999\te299999\t0\tother\n"));
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 300001);
}

using testing_support::WaveOf;

// -c: the one chosen entry's WAV file on stdout, the bytes its file holds.
TEST_F(Pcs2WavStdout, WritesOneEntryToStdout) {
  const Bytes a = fixtures::SpeechLikeCodes(3000, 1), b = fixtures::SpeechLikeCodes(1u << 20, 2);
  const fixtures::SoundFormat stereo{2, 11025, 44100, 4, 16};
  const std::string archive = Put("v.pcs", ArchiveBuilder()
                                               .Add("a\\x01", SoundEntryBlock(a))
                                               .Add("readme", Bytes{'t'})
                                               .Add("long", SoundEntryBlock(b, stereo))
                                               .Build());
  const std::string other = Put("w.pcs", ArchiveBuilder().Add("z", SoundEntryBlock({7})).Build());
  auto r = Pcs2wav({"-c", "-e", "#0", "-o", out.path().string(), archive});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), WaveOf(a)) << "a name no file could have";
  r = Pcs2wav({"--stdout", "-e", "long", archive});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), WaveOf(b, stereo));
  EXPECT_TRUE(out.Files().empty());

  // Another number of sounds chosen, or -c with --list, is a usage error.
  const std::string tryHelp = "\nTry 'pcs2wav --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {{"-c", archive},
            "pcs2wav: -c writes one sound entry, and 2 were chosen; choose one with -e"},
           {{"-c", "-e", "readme", archive},
            "pcs2wav: -c writes one sound entry, and 0 were chosen; choose one with -e"},
           {{"-c", "-e", "#0", archive, other},
            "pcs2wav: -c writes one sound entry, and 2 were chosen; choose one with -e"},
           {{"-lc", archive}, "pcs2wav: options '-l' and '-c' exclude each other"},
           {{"--stdout", "--json", archive},
            "pcs2wav: options '--json' and '--stdout' exclude each other"}}) {
    r = Pcs2wav(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.err;
    EXPECT_EQ(r.err, c.err + tryHelp);
    EXPECT_EQ(r.out, "");
  }
  // A pattern that took nothing is a failure, after the one entry.
  r = Pcs2wav({"-c", "-e", "z", "-e", "nothing", archive, other});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), WaveOf({7}));
  EXPECT_EQ(r.err, "pcs2wav: no entry matches 'nothing'\n");

  // A reader that goes away ends it without a word, and no file is left
  // anywhere; a full disk is a write error.
  testing_support::ProcessOptions head;
  head.closeStdoutAfter = 100;
  r = Pcs2wav({"-c", "-e", "long", "-o", out.path().string(), archive}, head);
  EXPECT_EQ(r.exitCode, 141) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(out.Files().empty());
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(in.path()), {}), 2);
  testing_support::ProcessOptions full;
  full.stdoutFile = "/dev/full";
  r = Pcs2wav({"-c", "-e", "long", archive}, full);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, std::string("pcs2wav: write error: ") + std::strerror(ENOSPC) + "\n");

  // A broken entry among those chosen is told as the conversion tells it,
  // its archive named when there are several, and is a failure; the one
  // sound is still written.
  const std::string broken =
      Put("b.pcs", ArchiveBuilder().Add(std::string(40, 'n'), Bytes{1}).Add("y", Bytes{2}).Build());
  r = Pcs2wav({"-c", "-e", "z", "-e", "#0", other, broken});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), WaveOf({7}));
  EXPECT_EQ(r.err, broken + ": データが壊れています！\n" + std::string(40, 'n') + "\n");
}

// As gzip -c does, -c refuses a terminal.
TEST_F(Pcs2WavStdout, RefusesATerminal) {
  const std::string archive = Put("v.pcs", ArchiveBuilder().Add("z", SoundEntryBlock({7})).Build());
  int exitCode = -1;
  const std::string screen =
      testing_support::OnTerminal(PCS2WAV_PATH, {"-c", archive}, 80, exitCode);
  EXPECT_EQ(exitCode, 2);
  EXPECT_EQ(screen,
            "pcs2wav: a WAV file is not written to a terminal; send standard output to a file or "
            "a program\r\nTry 'pcs2wav --help' for more information.\r\n");
}

}  // namespace
