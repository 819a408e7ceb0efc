// pcs2wav among hostile surroundings: links planted in the output folder,
// names with control characters, archives that are no regular file or that
// would be their own output, and signals during a run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "Subprocess.h"
#include "Terminal.h"
#include "TestSupport.h"
#include "engine/codec/AdpcmDecoder.h"
#include "platform/Process.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::ProcessResult;
using testing_support::TempDir;

const std::string kPcs2wav = PCS2WAV_PATH;

using testing_support::WaveOf;

// Every name below `folder`, hidden ones and links included.
std::vector<std::string> AllNames(const fs::path& folder) {
  std::vector<std::string> names;
  // Lexically: a name looked up again may be gone, as a run's temporary
  // files go while it is watched.
  for (const auto& e : fs::recursive_directory_iterator(folder))
    names.push_back(e.path().lexically_relative(folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A scratch area: `in` for archives, `out` the output folder, `elsewhere` a
// folder that nothing may write into.
struct Scene {
  TempDir root;
  fs::path in = root.path() / "in", out = root.path() / "out",
           elsewhere = root.path() / "elsewhere";
  Scene() {
    fs::create_directory(in);
    fs::create_directory(out);
    fs::create_directory(elsewhere);
  }
  std::string Archive(const std::string& name, const Bytes& bytes) const {
    fixtures::WriteFile((in / name).string(), bytes);
    return (in / name).string();
  }
};

struct HostileCase {
  const char* name;
  // Prepares the scene; returns pcs2wav's arguments.
  std::function<std::vector<std::string>(Scene&)> setUp;
  int exitCode;
  // stderr, with the scene's archive path for {A}.
  std::function<std::string(const Scene&)> err;
  // Checks what the run left behind.
  std::function<void(const Scene&)> check;
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

const Bytes kCodes = {0x17, 0x71, 0x08};

const std::vector<HostileCase> kCases = {
    {"ASymlinkedSubFolderIsRefused",
     [](Scene& s) {
       fs::create_directory_symlink("../elsewhere", s.out / "sub");
       return std::vector<std::string>{
           "-o", s.out.string(),
           s.Archive("v.pcs", ArchiveBuilder().Add("sub\\x", SoundEntryBlock(kCodes)).Build())};
     },
     1,
     [](const Scene&) {
       return std::string(
           "ファイルオープンエラー！\nsub\\x\na symbolic link stands for the folder\n");
     },
     [](const Scene& s) { EXPECT_TRUE(fs::is_empty(s.elsewhere)); }},
    {"ASymlinkedOutputFolderIsTheUsersChoice",
     [](Scene& s) {
       fs::create_directory_symlink(s.elsewhere, s.root.path() / "link");
       return std::vector<std::string>{
           "-o", (s.root.path() / "link").string(),
           s.Archive("v.pcs", ArchiveBuilder().Add("x", SoundEntryBlock(kCodes)).Build())};
     },
     0, [](const Scene&) { return std::string(); },
     [](const Scene& s) {
       EXPECT_EQ(fixtures::ReadFile((s.elsewhere / "x.wav").string()), WaveOf(kCodes));
     }},
    {"ALinkInTheOutputsPlaceIsReplacedItself",
     [](Scene& s) {
       fixtures::WriteFile((s.elsewhere / "t.wav").string(), Bytes{'k', 'e', 'e', 'p'});
       fs::create_symlink("../elsewhere/t.wav", s.out / "x.wav");
       return std::vector<std::string>{
           "-o", s.out.string(),
           s.Archive("v.pcs", ArchiveBuilder().Add("x", SoundEntryBlock(kCodes)).Build())};
     },
     0, [](const Scene&) { return std::string(); },
     [](const Scene& s) {
       EXPECT_FALSE(fs::is_symlink(s.out / "x.wav"));
       EXPECT_EQ(fixtures::ReadFile((s.out / "x.wav").string()), WaveOf(kCodes));
       EXPECT_EQ(fixtures::ReadFile((s.elsewhere / "t.wav").string()), (Bytes{'k', 'e', 'e', 'p'}));
     }},
    {"ALinkLeadingNowhereIsReplacedItself",
     [](Scene& s) {
       fs::create_symlink("../elsewhere/missing.wav", s.out / "a.wav");
       fs::create_symlink("loop.wav", s.out / "loop.wav");
       return std::vector<std::string>{"-o", s.out.string(),
                                       s.Archive("v.pcs", ArchiveBuilder()
                                                              .Add("a", SoundEntryBlock(kCodes))
                                                              .Add("loop", SoundEntryBlock(kCodes))
                                                              .Add("b", SoundEntryBlock(kCodes))
                                                              .Build())};
     },
     0, [](const Scene&) { return std::string(); },
     [](const Scene& s) {
       for (const char* name : {"a.wav", "loop.wav", "b.wav"}) {
         EXPECT_FALSE(fs::is_symlink(s.out / name)) << name;
         EXPECT_EQ(fixtures::ReadFile((s.out / name).string()), WaveOf(kCodes)) << name;
       }
       EXPECT_TRUE(fs::is_empty(s.elsewhere));
     }},
    {"ControlCharactersAreRefused",
     [](Scene& s) {
       return std::vector<std::string>{
           "-o", s.out.string(),
           s.Archive("v.pcs", ArchiveBuilder().Add("a\tb\x1b", SoundEntryBlock(kCodes)).Build())};
     },
     1, [](const Scene&) { return std::string("ファイルオープンエラー！\na\\x09b\\x1B\n"); },
     [](const Scene& s) { EXPECT_TRUE(fs::is_empty(s.out)); }},
    {"AFifoFailsAtOnce",
     [](Scene& s) {
       ::mkfifo((s.in / "v.pcs").c_str(), 0600);
       return std::vector<std::string>{"-o", s.out.string(), (s.in / "v.pcs").string()};
     },
     1,
     [](const Scene& s) {
       return "ファイルオープンエラー！\n" + (s.in / "v.pcs").string() + "\nnot a regular file\n";
     },
     [](const Scene& s) { EXPECT_TRUE(fs::is_empty(s.out)); }},
    {"ADeviceFailsAtOnce",
     [](Scene& s) {
       return std::vector<std::string>{"-o", s.out.string(), "/dev/zero"};
     },
     1,
     [](const Scene&) {
       return std::string("ファイルオープンエラー！\n/dev/zero\nnot a regular file\n");
     },
     [](const Scene& s) { EXPECT_TRUE(fs::is_empty(s.out)); }},
    {"TheArchiveIsNeverItsOwnOutput",
     [](Scene& s) {
       const Bytes archive = ArchiveBuilder().Add("v", SoundEntryBlock(kCodes)).Build();
       fixtures::WriteFile((s.out / "v.wav").string(), archive);
       return std::vector<std::string>{"-o", s.out.string(), (s.out / "v.wav").string()};
     },
     1,
     [](const Scene&) {
       return std::string("ファイルオープンエラー！\nv\nit is the archive being read\n");
     },
     [](const Scene& s) {
       EXPECT_EQ(fixtures::ReadFile((s.out / "v.wav").string()),
                 ArchiveBuilder().Add("v", SoundEntryBlock(kCodes)).Build());
     }},
    {"NorThroughAHardLink",
     [](Scene& s) {
       const std::string archive =
           s.Archive("v.pcs", ArchiveBuilder().Add("v", SoundEntryBlock(kCodes)).Build());
       fs::create_hard_link(archive, s.out / "v.wav");
       return std::vector<std::string>{"-o", s.out.string(), archive};
     },
     1,
     [](const Scene&) {
       return std::string("ファイルオープンエラー！\nv\nit is the archive being read\n");
     },
     [](const Scene& s) {
       EXPECT_EQ(fixtures::ReadFile((s.in / "v.pcs").string()),
                 ArchiveBuilder().Add("v", SoundEntryBlock(kCodes)).Build());
     }},
    {"AReplacedFileKeepsItsMode",
     [](Scene& s) {
       fixtures::WriteFile((s.out / "x.wav").string(), Bytes{'o', 'l', 'd'});
       fs::permissions(s.out / "x.wav", fs::perms::owner_read | fs::perms::owner_write);
       return std::vector<std::string>{
           "-o", s.out.string(),
           s.Archive("v.pcs", ArchiveBuilder().Add("x", SoundEntryBlock(kCodes)).Build())};
     },
     0, [](const Scene&) { return std::string(); },
     [](const Scene& s) {
       EXPECT_EQ(fixtures::ReadFile((s.out / "x.wav").string()), WaveOf(kCodes));
       EXPECT_EQ(fs::status(s.out / "x.wav").permissions(),
                 fs::perms::owner_read | fs::perms::owner_write);
     }},
};

class HostileSurroundings : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileSurroundings, NothingOutsideTheOutputFolderIsWritten) {
  const HostileCase& c = GetParam();
  Scene scene;
  std::vector<std::string> args = c.setUp(scene);
  args.insert(args.begin(), kPcs2wav);
  testing_support::ProcessOptions options;
  options.timeoutSeconds = 20;
  const ProcessResult r = testing_support::RunProcess(args, options);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_EQ(r.err, c.err(scene));
  c.check(scene);
  for (const std::string& name : AllNames(scene.root.path()))
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Table, HostileSurroundings, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& param) {
                           return std::string(param.param.name);
                         });

// SIGTERM and SIGHUP stop as Ctrl-C does, sent to the process or to its
// process group; the same signal sent again by the same process within a
// second is the same request (timeout(1) sends it to the program and then
// to its group); a second request, from another process or a second later,
// ends the process at once. Either way no temporary file is left and every
// file is complete: a file being written has no name (Linux), or its
// temporary name is removed before the process ends.
//
// The entries in flight when the first signal comes take milliseconds to
// finish, and then the run ends: to be sure that the second signal finds it
// still writing, it is sent while the process is held stopped (SIGSTOP) with
// a file being written, and only once the first has been taken and
// handled: a signal sent while the same one is still pending merges with it,
// and one held in its handler before it noted the time would note the time
// it was let go.
enum class Second {
  None,
  ToTheGroupAtOnce,  // the same signal from the test again, to the group, at once
  Apart,             // the same signal from the test again, a second and more later
  FromAnother,       // the same signal at once, from another process
};

struct SignalCase {
  const char* name;
  int signal;
  bool toTheGroup;  // the first signal goes to the process group
  Second second;
  bool EndsAtOnce() const { return second == Second::Apart || second == Second::FromAnother; }
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name; }

// Whether `signal` was sent to the process and no thread has taken it yet.
bool Pending(pid_t pid, int signal) {
  std::uint64_t mask = 0;
  std::istringstream(testing_support::ProcStatus(pid, "ShdPnd:")) >> std::hex >> mask;
  return (mask >> (signal - 1)) & 1u;
}

// Whether `signal` has been taken and its handler has returned: pending for
// the process or a thread of it no more, and blocked by no thread, as the
// stop signals are while a handler runs. A handler held before it has noted
// the signal would note it only once let go.
bool Handled(pid_t pid, int signal) {
  if (Pending(pid, signal)) return false;
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (!line.starts_with("SigBlk:") && !line.starts_with("SigPnd:")) continue;
      std::uint64_t mask = 0;
      std::istringstream(line.substr(7)) >> std::hex >> mask;
      if ((mask >> (signal - 1)) & 1u) return false;
    }
  }
  return true;
}

// Waits, for at most a few seconds, until `signal` has been Handled.
void AwaitHandled(pid_t pid, int signal) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Handled(pid, signal) && std::chrono::steady_clock::now() < until) {
  }
}

// Whether the process has ended, without reaping it: its runner still waits
// for it.
bool Ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Stops the process and waits until every thread of it has stopped; false
// when it ended first. A thread may end between the listing of the tasks and
// the reading of its state: it is gone, not running. Whenever the hold fails
// the process is let go again, or a caller that gives up on this run would
// leave it stopped until the run's timeout.
bool Hold(pid_t pid) {
  ::kill(pid, SIGSTOP);
  for (int wait = 0; wait < 5000; ++wait) {
    std::error_code error;
    bool allStopped = true;
    bool ended = false;
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
      std::ifstream stat(task.path() / "stat");
      std::string line;
      if (!std::getline(stat, line)) continue;
      const std::size_t name = line.rfind(')');
      if (name == std::string::npos || line.size() < name + 3) continue;
      const char state = line[name + 2];
      if (state == 'Z' || state == 'X') ended = true;
      if (state != 'T' && state != 't') allStopped = false;
    }
    if (error || ended) break;
    if (allStopped) return true;
    ::usleep(1000);
  }
  ::kill(pid, SIGCONT);
  return false;
}

// How many files of `folder` the process has open and not yet in place:
// unnamed ones (Linux shows such a file as "#INODE (deleted)" in the folder)
// and those under a temporary name.
std::size_t FilesBeingWritten(pid_t pid, const fs::path& folder) {
  const std::string prefix = fs::canonical(folder).string() + "/";
  std::size_t count = 0;
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code gone;
    const std::string target = fs::read_symlink(fd.path(), gone).string();
    if (gone || !target.starts_with(prefix)) continue;
    const std::string name = target.substr(prefix.size());
    if (name.find('/') != std::string::npos) continue;
    if ((name.starts_with('#') && name.ends_with(" (deleted)")) || name.ends_with(".tmp")) ++count;
  }
  return count;
}

bool WritingInto(pid_t pid, const fs::path& folder) { return FilesBeingWritten(pid, folder) > 0; }

// The files in place in `folder`, those under a temporary name left out.
std::size_t FilesInPlace(const fs::path& folder) {
  const std::vector<std::string> names = AllNames(folder);
  return static_cast<std::size_t>(std::count_if(
      names.begin(), names.end(), [](const std::string& name) { return !name.ends_with(".tmp"); }));
}

// Sends `signal` from a process of its own.
void SendFromAnotherProcess(pid_t pid, int signal) {
  const pid_t sender = ::fork();
  if (sender == 0) {
    ::kill(pid, signal);
    ::_exit(0);
  }
  ::waitpid(sender, nullptr, 0);
}

// 48 entries of these codes, each its own block: a run of a few hundred
// milliseconds.
Bytes FortyEightEntries(const Bytes& codes) {
  ArchiveBuilder builder;
  for (int i = 0; i < 48; ++i) builder.Add("e" + std::to_string(i), SoundEntryBlock(codes));
  return builder.Build();
}

class StopSignals : public testing::TestWithParam<SignalCase> {};

// The second signal must come while a file is being written, or the run
// only shows a stop. Once the first signal is taken, the entries in flight
// may all finish before the process is held again; such a run still must
// leave only complete files, and the scene is tried again.
TEST_P(StopSignals, LeaveOnlyCompleteFiles) {
  const SignalCase& c = GetParam();
  const bool twice = c.second != Second::None;
  const Bytes codes = fixtures::SpeechLikeCodes(1u << 20, 5);
  const Bytes built = FortyEightEntries(codes);
  const Bytes whole = WaveOf(codes);
  bool writingAtTheSecond = false;
  for (int attempt = 0; attempt < 10 && (attempt == 0 || (twice && !writingAtTheSecond));
       ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    Scene scene;
    const std::string archive = scene.Archive("many.pcs", built);
    testing_support::ProcessOptions options;
    options.timeoutSeconds = 60;
    options.ownProcessGroup = true;
    bool secondSent = false;
    options.whileRunning = [&](pid_t pid) {
      if (!fs::exists(scene.out / "e0.wav")) return false;
      const pid_t first = c.toTheGroup ? -pid : pid;
      if (!twice) {
        ::kill(first, c.signal);
        return true;
      }
      if (!Hold(pid)) return true;
      if (!WritingInto(pid, scene.out)) {
        ::kill(pid, SIGCONT);
        return false;
      }
      ::kill(first, c.signal);
      ::kill(pid, SIGCONT);
      AwaitHandled(pid, c.signal);
      if (!Hold(pid)) return true;
      writingAtTheSecond = WritingInto(pid, scene.out);
      secondSent = true;
      switch (c.second) {
        case Second::None:
          break;
        case Second::ToTheGroupAtOnce:
          ::kill(-pid, c.signal);
          break;
        case Second::Apart:
          // Held all the while: the run is still where it was.
          std::this_thread::sleep_for(std::chrono::milliseconds(1200));
          ::kill(pid, c.signal);
          break;
        case Second::FromAnother:
          SendFromAnotherProcess(pid, c.signal);
          break;
      }
      ::kill(pid, SIGCONT);
      return true;
    };
    const ProcessResult r = testing_support::RunProcess(
        {kPcs2wav, "-j", "4", "-o", scene.out.string(), archive}, options);
    EXPECT_FALSE(r.timedOut);
    if (c.EndsAtOnce() && writingAtTheSecond) {
      EXPECT_EQ(r.exitCode, 128 + c.signal) << r.err;
      EXPECT_EQ(r.signal, c.signal) << "ended by the second signal, not by a stop";
      EXPECT_EQ(r.err.find("変換中止しました。"), std::string::npos) << r.err;
    } else if (!c.EndsAtOnce()) {
      EXPECT_EQ(r.exitCode, 128 + c.signal) << r.err;
      EXPECT_EQ(r.signal, 0) << "a stop exits";
      EXPECT_EQ(r.err, "変換中止しました。\n");
    } else if (secondSent) {
      // Stopped before the second signal could force anything, or by it.
      EXPECT_EQ(r.exitCode, 128 + c.signal) << r.err;
    }
    std::vector<std::string> names = AllNames(scene.out);
    EXPECT_LT(names.size(), 48u);
    for (const std::string& name : names) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
      EXPECT_EQ(fixtures::ReadFile((scene.out / name).string()), whole) << name;
    }
  }
  if (twice) {
    EXPECT_TRUE(writingAtTheSecond) << "no attempt was writing a file at the second signal";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, StopSignals,
    testing::Values(SignalCase{"Term", SIGTERM, false, Second::None},
                    SignalCase{"Hangup", SIGHUP, false, Second::None},
                    SignalCase{"TermToTheGroup", SIGTERM, true, Second::None},
                    SignalCase{"TermThenToTheGroupAsTimeoutSendsIt", SIGTERM, false,
                               Second::ToTheGroupAtOnce},
                    SignalCase{"TermTwiceASecondApart", SIGTERM, false, Second::Apart},
                    SignalCase{"InterruptFromAnotherProcess", SIGINT, false, Second::FromAnother}),
    [](const testing::TestParamInfo<SignalCase>& param) { return std::string(param.param.name); });

// A stop while the last entries run, every entry already handed over (as
// many as the jobs take at once): Stopped, "変換中止しました。" and 143,
// with the first entries' files complete, whenever an entry was left
// undone; only a stop that found every entry begun ends as a complete run.
// The process is held (SIGSTOP) once a file is being written, and told to
// stop while held, so that the stop finds entries still waiting.
class StopWhileTheLastEntriesRun : public testing::TestWithParam<unsigned> {};

TEST_P(StopWhileTheLastEntriesRun, IsAStopWheneverAnEntryWasLeftUndone) {
  const unsigned jobs = GetParam() ? GetParam() : platform::AvailableProcessors();
  const unsigned entries = jobs == 1 ? 2 : 2 * jobs;
  const Bytes codes = fixtures::SpeechLikeCodes(1u << 19, 7);
  const Bytes built =
      testing_support::RecordsOfOneBlock(SoundEntryBlock(codes), static_cast<int>(entries));
  const Bytes whole = WaveOf(codes);
  bool leftUndone = false;
  for (int attempt = 0; attempt < 10 && !leftUndone; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    Scene scene;
    const std::string archive = scene.Archive("many.pcs", built);
    std::size_t begunAtTheStop = 0;
    testing_support::ProcessOptions options;
    options.timeoutSeconds = 60;
    options.whileRunning = [&](pid_t pid) {
      // Looked for without a pause: the whole run takes milliseconds (and
      // one that ended first has nothing left to stop).
      for (int spin = 0; spin < 2'000'000 && !WritingInto(pid, scene.out) && !Ended(pid); ++spin) {
      }
      if (!Hold(pid)) return true;
      begunAtTheStop = FilesInPlace(scene.out) + FilesBeingWritten(pid, scene.out);
      ::kill(pid, SIGTERM);
      ::kill(pid, SIGCONT);
      return true;
    };
    const ProcessResult r = testing_support::RunProcess(
        {kPcs2wav, "-j", std::to_string(jobs), "-o", scene.out.string(), archive}, options);
    EXPECT_FALSE(r.timedOut);
    const std::vector<std::string> names = AllNames(scene.out);
    std::vector<std::string> first;
    for (std::size_t i = 0; i < names.size(); ++i)
      first.push_back("e" + std::to_string(i) + ".wav");
    std::sort(first.begin(), first.end());
    EXPECT_EQ(names, first) << "the first entries' files, and no temporary file";
    for (const std::string& name : names) {
      EXPECT_EQ(fixtures::ReadFile((scene.out / name).string()), whole) << name;
    }
    EXPECT_GE(names.size(), begunAtTheStop) << "every entry begun was finished";
    if (names.size() < entries) {
      leftUndone = true;
      EXPECT_EQ(r.exitCode, 143) << names.size() << " of " << entries << " files: " << r.err;
      EXPECT_EQ(r.err, "変換中止しました。\n");
    } else {
      EXPECT_EQ(r.exitCode, 0) << r.err;
      EXPECT_EQ(r.err, "");
    }
  }
  EXPECT_TRUE(leftUndone) << "no attempt was stopped with entries waiting";
}

INSTANTIATE_TEST_SUITE_P(Jobs, StopWhileTheLastEntriesRun, testing::Values(1u, 2u, 8u, 0u),
                         [](const testing::TestParamInfo<unsigned>& param) {
                           return param.param ? std::to_string(param.param) + "Jobs"
                                              : std::string("DefaultJobs");
                         });

// A person's second Ctrl-C: the terminal sends SIGINT each time the key is
// typed, and the second ends the run at once, however soon it comes, with
// only complete files left.
TEST(StopSignalsTyped, ASecondCtrlCEndsTheRunAtOnce) {
  const Bytes codes = fixtures::SpeechLikeCodes(1u << 20, 5);
  const Bytes built = FortyEightEntries(codes);
  const Bytes whole = WaveOf(codes);
  bool writingAtTheSecond = false;
  for (int attempt = 0; attempt < 10 && !writingAtTheSecond; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    Scene scene;
    const std::string archive = scene.Archive("many.pcs", built);
    testing_support::TerminalRun run(kPcs2wav.c_str(),
                                     {"-q", "-j", "4", "-o", scene.out.string(), archive}, 80);
    const pid_t pid = run.Pid();
    bool held = false;
    for (int wait = 0; wait < 60000 && !held; ++wait) {
      if (fs::exists(scene.out / "e0.wav")) {
        held = Hold(pid);
        if (!held) break;
        if (WritingInto(pid, scene.out)) break;
        held = false;
        ::kill(pid, SIGCONT);
      }
      ::usleep(1000);
    }
    ASSERT_TRUE(held) << "the run was never held while it wrote";
    // Each key's signal is sent by the time its echo is read: the second
    // is typed only once the first has been taken, or the two would merge.
    run.TypeInterrupt();
    std::string screen = run.ReadUntil("^C");
    ::kill(pid, SIGCONT);
    AwaitHandled(pid, SIGINT);
    if (Hold(pid)) {
      writingAtTheSecond = WritingInto(pid, scene.out);
      run.TypeInterrupt();
      screen += run.ReadUntil("^C");
      ::kill(pid, SIGCONT);
    }
    int exitCode = -1;
    screen += run.ReadToEnd(exitCode);
    EXPECT_EQ(exitCode, 130) << screen;
    if (writingAtTheSecond) {
      EXPECT_EQ(screen.find("変換中止しました。"), std::string::npos)
          << "ended by the second Ctrl-C, not by a stop: " << screen;
    }
    for (const std::string& name : AllNames(scene.out)) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
      EXPECT_EQ(fixtures::ReadFile((scene.out / name).string()), whole) << name;
    }
  }
  EXPECT_TRUE(writingAtTheSecond) << "no attempt was writing a file at the second Ctrl-C";
}

// Whether files made in `folder` can be unnamed until they are complete.
bool MakesUnnamedFiles(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR, 0600);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// A kill, as a power loss would, while files are being written: nothing is
// left behind but complete files, since a file has no name until it is
// whole. (A file under a temporary name, as on a file system without
// unnamed files, would stay.)
TEST(Killed, LeavesOnlyCompleteFiles) {
  const Bytes codes = fixtures::SpeechLikeCodes(1u << 20, 5);
  const Bytes built = FortyEightEntries(codes);
  const Bytes whole = WaveOf(codes);
  Scene scene;
  if (!MakesUnnamedFiles(scene.out)) GTEST_SKIP() << "no unnamed files on this file system";
  const std::string archive = scene.Archive("many.pcs", built);
  bool writing = false;
  testing_support::ProcessOptions options;
  options.timeoutSeconds = 60;
  options.whileRunning = [&](pid_t pid) {
    if (!fs::exists(scene.out / "e0.wav") || !Hold(pid)) return Ended(pid);
    writing = FilesBeingWritten(pid, scene.out) >= 2;
    ::kill(pid, writing ? SIGKILL : SIGCONT);
    return writing;
  };
  const ProcessResult r = testing_support::RunProcess(
      {kPcs2wav, "-j", "4", "-o", scene.out.string(), archive}, options);
  ASSERT_TRUE(writing) << "the run was never held while it wrote";
  EXPECT_EQ(r.signal, SIGKILL);
  const std::vector<std::string> names = AllNames(scene.out);
  EXPECT_LT(names.size(), 48u);
  for (const std::string& name : names) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_EQ(fixtures::ReadFile((scene.out / name).string()), whole) << name;
  }
}

// timeout(1) on a long run, as a script would stop it: every run a stop, with
// its message and only complete files. The old race (the copy sent to the
// process group counted as a second signal) lost about one run in eight;
// PCS2WAV_TIMEOUT_RUNS=50 runs it fifty times.
TEST(StopSignalsFromTimeout, AlwaysStopAsOneSignal) {
  const char* runsSetting = std::getenv("PCS2WAV_TIMEOUT_RUNS");
  const int runs = runsSetting ? std::atoi(runsSetting) : 6;
  // A run of seconds from a small archive.
  const Bytes codes = fixtures::SpeechLikeCodes(1u << 17, 6);
  const Bytes built = testing_support::RecordsOfOneBlock(SoundEntryBlock(codes), 4096);
  const Bytes whole = WaveOf(codes);
  for (int run = 0; run < runs; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    Scene scene;
    const std::string archive = scene.Archive("many.pcs", built);
    testing_support::ProcessOptions options;
    options.timeoutSeconds = 60;
    const ProcessResult r =
        testing_support::RunProcess({"/usr/bin/timeout", "--preserve-status", "-s", "TERM", "0.25",
                                     kPcs2wav, "-j2", "-o", scene.out.string(), archive},
                                    options);
    EXPECT_EQ(r.exitCode, 143) << r.err;
    EXPECT_EQ(r.err, "変換中止しました。\n");
    // Hundreds of files: each whole by its size, the first and the last by
    // their bytes too.
    const std::vector<std::string> names = AllNames(scene.out);
    EXPECT_LT(names.size(), 4096u);
    for (const std::string& name : names) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
      EXPECT_EQ(fs::file_size(scene.out / name), whole.size()) << name;
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(fixtures::ReadFile((scene.out / "e0.wav").string()), whole);
    const std::string last = "e" + std::to_string(names.size() - 1) + ".wav";
    EXPECT_EQ(fixtures::ReadFile((scene.out / last).string()), whole) << "the files are the first";
  }
}

}  // namespace

// The output folder is opened once: moved during a run, it still receives
// every file, and a link put in its place receives none.
TEST(OutputFolderDuringARun, MovedItKeepsItsFilesAndALinkInItsPlaceGetsNone) {
  Scene scene;
  ArchiveBuilder builder;
  const Bytes codes = fixtures::SpeechLikeCodes(1u << 18, 9);
  constexpr int kEntries = 48;
  for (int i = 0; i < kEntries; ++i) builder.Add("e" + std::to_string(i), SoundEntryBlock(codes));
  const std::string archive = scene.Archive("many.pcs", builder.Build());
  const fs::path moved = scene.root.path() / "moved";
  bool swapped = false;
  testing_support::ProcessOptions options;
  options.timeoutSeconds = 60;
  options.whileRunning = [&](pid_t pid) {
    bool written = false;
    for (const auto& e : fs::directory_iterator(scene.out))
      written |= e.path().extension() == ".wav";
    if (!written) return false;
    if (!Hold(pid)) return true;
    fs::rename(scene.out, moved);
    fs::create_directory_symlink(scene.elsewhere, scene.out);
    ::kill(pid, SIGCONT);
    swapped = true;
    return true;
  };
  const ProcessResult r = testing_support::RunProcess(
      {kPcs2wav, "-q", "-j", "1", "-o", scene.out.string(), archive}, options);
  ASSERT_TRUE(swapped) << "the run ended before its first file was seen";
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_empty(scene.elsewhere)) << "a file went where the link leads";
  const Bytes whole = WaveOf(codes);
  for (int i = 0; i < kEntries; ++i) {
    EXPECT_EQ(fixtures::ReadFile((moved / ("e" + std::to_string(i) + ".wav")).string()), whole)
        << i;
  }
}
