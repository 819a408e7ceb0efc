// Every file-system call of a whole run failing in turn, as SQLite's tests
// fail every I/O call: a conversion (pcs2wav's, into an existing folder that
// holds earlier files) and a rewrite (wav2pcs's, over an earlier archive),
// each run once to count its calls of every kind, then once for each call
// with that call failing. Whatever fails, the run ends in a failure that
// says what went wrong (the system's reason where there is one), no
// temporary file is left, every file is an earlier one whole or a new one
// whole, no earlier file is lost, and the inputs are untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "TestSupport.h"
#include "WaveFiles.h"
#include "engine/extract/ArchiveWalk.h"
#include "engine/rewrite/ArchiveRewrite.h"
#include "messages/FaultText.h"
#include "platform/FileSystemPrimitives.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::TempDir;
using testing_support::WaveOf;
using Primitives = platform::FileSystemPrimitives;

enum class Call {
  OpenInput,
  Read,
  MakeFolder,
  KindAt,
  OpenFolder,
  HoldAgain,
  OpenSubFolder,
  Inspect,
  CanOpenForWriting,
  Create,
  Link,
  Write,
  ReadBack,
  Sync,
  Close,
  Rename,
  SyncFolder,
};

const char* NameOf(Call call) {
  static const char* const kNames[] = {"open input",      "read",        "make folder",
                                       "kind at",         "open folder", "hold folder again",
                                       "open sub-folder", "inspect",     "open for writing",
                                       "create",          "link",        "write",
                                       "read back",       "sync",        "close",
                                       "rename",          "sync folder"};
  return kNames[static_cast<int>(call)];
}

constexpr char kReason[] = "an injected fault";

using platform::Result;
using platform::Status;

// The system's primitives, every call counted by its kind; the chosen call,
// the n-th of its kind, fails with kReason instead.
class FailingFileSystem final : public Primitives {
 public:
  explicit FailingFileSystem(std::optional<std::pair<Call, int>> failAt)
      : real_(platform::NativeFileSystem()), failAt_(failAt) {}

  std::map<Call, int> Counts() {
    std::lock_guard lock(mutex_);
    return counts_;
  }
  bool Failed() {
    std::lock_guard lock(mutex_);
    return failed_;
  }

  // A call of this kind: its failure with kReason when it is to fail.
  Status Fails(Call call) {
    std::lock_guard lock(mutex_);
    const int n = ++counts_[call];
    if (!failAt_ || failAt_->first != call || failAt_->second != n) return {};
    failed_ = true;
    return Status::Failure(kReason);
  }

  Result<std::unique_ptr<platform::InputFile>> OpenInput(const std::string& path) override {
    if (Status failed = Fails(Call::OpenInput); !failed) return failed;
    Result<std::unique_ptr<platform::InputFile>> file = real_.OpenInput(path);
    if (!file) return file;
    return std::unique_ptr<platform::InputFile>(std::make_unique<FailingInput>(file.Take(), *this));
  }
  Result<std::unique_ptr<Folder>> OpenFolder(const std::string& path) override {
    if (Status failed = Fails(Call::OpenFolder); !failed) return failed;
    return real_.OpenFolder(path);
  }
  Result<std::unique_ptr<Folder>> HoldAgain(Folder& folder) override {
    if (Status failed = Fails(Call::HoldAgain); !failed) return failed;
    return real_.HoldAgain(folder);
  }
  Result<std::unique_ptr<Folder>> OpenSubFolder(std::unique_ptr<Folder> parent,
                                                const std::string& name) override {
    if (Status failed = Fails(Call::OpenSubFolder); !failed) return failed;
    return real_.OpenSubFolder(std::move(parent), name);
  }
  Result<Entry> Inspect(Folder& folder, const std::string& name, bool withIdentity) override {
    if (Status failed = Fails(Call::Inspect); !failed) return failed;
    return real_.Inspect(folder, name, withIdentity);
  }
  Status CanOpenForWriting(Folder& folder, const std::string& name) override {
    if (Status failed = Fails(Call::CanOpenForWriting); !failed) return failed;
    return real_.CanOpenForWriting(folder, name);
  }
  Result<std::unique_ptr<File>> CreateExclusive(Folder& folder, const std::string& name) override {
    if (Status failed = Fails(Call::Create); !failed) return failed;
    return real_.CreateExclusive(folder, name);
  }
  // An unnamed file the system will not make is no failure: the file is
  // named from the start instead (OutputFileLogic holds that path).
  Result<std::unique_ptr<File>> CreateUnnamed(Folder& folder) override {
    return real_.CreateUnnamed(folder);
  }
  Status Link(File& file, Folder& folder, const std::string& name) override {
    if (Status failed = Fails(Call::Link); !failed) return failed;
    return real_.Link(file, folder, name);
  }
  void KeepPermissions(File& file, unsigned permissions) override {
    real_.KeepPermissions(file, permissions);
  }
  Status Write(File& file, const void* data, std::size_t length) override {
    if (Status failed = Fails(Call::Write); !failed) return failed;
    return real_.Write(file, data, length);
  }
  Status ReadAt(File& file, std::uint64_t offset, void* buffer, std::size_t length) override {
    if (Status failed = Fails(Call::ReadBack); !failed) return failed;
    return real_.ReadAt(file, offset, buffer, length);
  }
  Status Sync(File& file) override {
    if (Status failed = Fails(Call::Sync); !failed) return failed;
    return real_.Sync(file);
  }
  // A close that fails still lets the file go: its descriptor is closed as
  // it goes.
  Status Close(File& file) override {
    if (Status failed = Fails(Call::Close); !failed) return failed;
    return real_.Close(file);
  }
  Status Rename(Folder& folder, const std::string& from, const std::string& to) override {
    if (Status failed = Fails(Call::Rename); !failed) return failed;
    return real_.Rename(folder, from, to);
  }
  Status SyncFolder(Folder& folder) override {
    if (Status failed = Fails(Call::SyncFolder); !failed) return failed;
    return real_.SyncFolder(folder);
  }
  void Remove(Folder& folder, const std::string& name) override { real_.Remove(folder, name); }
  bool NoteRemoval(Folder& folder, const std::string& name, platform::RemovalNote& note) override {
    return real_.NoteRemoval(folder, name, note);
  }
  void RemoveNow(const platform::RemovalNote& note) const noexcept override {
    real_.RemoveNow(note);
  }
  bool IsSeparator(char c) const override { return real_.IsSeparator(c); }
  Status MakeFolder(const std::string& path) override {
    if (Status failed = Fails(Call::MakeFolder); !failed) return failed;
    return real_.MakeFolder(path);
  }
  Result<Kind> KindAt(const std::string& path) override {
    if (Status failed = Fails(Call::KindAt); !failed) return failed;
    return real_.KindAt(path);
  }
  Status Refuse(Refusal refusal) override { return real_.Refuse(refusal); }

 private:
  class FailingInput final : public platform::InputFile {
   public:
    FailingInput(std::unique_ptr<platform::InputFile> file, FailingFileSystem& system)
        : file_(std::move(file)), system_(system) {}
    std::uint64_t Size() const override { return file_->Size(); }
    Status ReadAt(std::uint64_t offset, void* buffer, std::size_t length) override {
      if (Status failed = system_.Fails(Call::Read); !failed) return failed;
      return file_->ReadAt(offset, buffer, length);
    }
    std::optional<platform::FileIdentity> Identity() const override { return file_->Identity(); }

   private:
    std::unique_ptr<platform::InputFile> file_;
    FailingFileSystem& system_;
  };

  Primitives& real_;
  std::optional<std::pair<Call, int>> failAt_;
  std::mutex mutex_;
  std::map<Call, int> counts_;
  bool failed_ = false;
};

// The primitives of the whole program, for as long as it lives.
class Using {
 public:
  explicit Using(Primitives& system) { platform::UseFileSystem(&system); }
  ~Using() { platform::UseFileSystem(nullptr); }
  Using(const Using&) = delete;
  Using& operator=(const Using&) = delete;
};

// Every file below `folder`, by relative path.
std::map<std::string, Bytes> FilesBelow(const fs::path& folder) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).generic_string()] =
          fixtures::ReadFile(entry.path().string());
    }
  }
  return files;
}

// The faults a run told, as the command lines show them.
class FaultLog final : public engine::ConversionObserver, public engine::RewriteObserver {
 public:
  void Faulted(const engine::Fault& fault) override { Faults.push_back(fault); }
  std::vector<engine::Fault> Faults;
};

// The fault that ends a failed run says what went wrong: the system's reason
// wherever the fault has one to give, a read error otherwise.
void ExpectTold(const std::vector<engine::Fault>& faults) {
  ASSERT_FALSE(faults.empty()) << "a failure told nothing";
  const engine::Fault& last = faults.back();
  if (last.Code == engine::FaultCode::ReadError && last.Reason.empty()) return;
  EXPECT_EQ(last.Reason, kReason) << messages::NoticeText(last);
}

// Each kind of call, and each call of that kind, of the run that `run` makes
// in a fresh scene; `check` looks at the scene after a run whose call failed.
// The number of points.
template <typename Run, typename Check>
int EveryCallFailingInTurn(const Run& run, const Check& check) {
  std::map<Call, int> counts;
  {
    FailingFileSystem counting(std::nullopt);
    const Using use(counting);
    EXPECT_TRUE(run(true));
    counts = counting.Counts();
  }
  for (const auto& [call, count] : counts) std::printf("  %s: %d\n", NameOf(call), count);
  int points = 0;
  for (const auto& [call, count] : counts) {
    for (int n = 1; n <= count; ++n) {
      SCOPED_TRACE(std::string(NameOf(call)) + " " + std::to_string(n) + " of " +
                   std::to_string(count));
      FailingFileSystem failing(std::pair{call, n});
      {
        const Using use(failing);
        EXPECT_FALSE(run(false)) << "the run did not fail";
      }
      EXPECT_TRUE(failing.Failed());
      check(call);
      ++points;
    }
  }
  return points;
}

TEST(IoFaultTable, EveryCallOfAConversionFailingInTurn) {
  TempDir root;
  const Bytes a = fixtures::SpeechLikeCodes(2000, 1), b = fixtures::SpeechLikeCodes(40000, 2),
              c = fixtures::SpeechLikeCodes(300, 3);
  const Bytes archive = ArchiveBuilder()
                            .Add("a", SoundEntryBlock(a))
                            .Add("sub\\b", SoundEntryBlock(b))
                            .Add("readme", Bytes{'h', 'i'})
                            .Add("c", SoundEntryBlock(c))
                            .Build();
  const fs::path in = root.path() / "v.pcs", out = root.path() / "out";
  fixtures::WriteFile(in.string(), archive);
  const Bytes earlierA{'o', 'l', 'd', 'a'}, earlierB{'o', 'l', 'd', 'b'};
  // The files in directory order, the earlier one where there is one.
  const std::vector<std::tuple<std::string, Bytes, std::optional<Bytes>>> entries = {
      {"a.wav", WaveOf(a), earlierA}, {"sub/b.wav", WaveOf(b), earlierB}, {"c.wav", WaveOf(c), {}}};
  FaultLog log;
  auto run = [&](bool clean) {
    fs::remove_all(out);
    fs::create_directories(out / "sub");
    fixtures::WriteFile((out / "a.wav").string(), earlierA);
    fixtures::WriteFile((out / "sub/b.wav").string(), earlierB);
    log = {};
    engine::ConversionRequest request;
    request.ArchivePath = in.string();
    request.OutputDir = out.string();
    request.CreateOutputDir = true;
    request.Options.Jobs = 1;
    const engine::WalkResult result = engine::ConvertArchive(request, engine::StopToken(), log);
    if (clean) {
      EXPECT_TRUE(log.Faults.empty());
    }
    const bool failed = result.Outcome == engine::WalkOutcome::Failed ||
                        result.Outcome == engine::WalkOutcome::Fatal;
    EXPECT_TRUE(failed || result.Outcome == engine::WalkOutcome::Completed);
    return !failed;
  };
  const int points = EveryCallFailingInTurn(run, [&](Call) {
    ExpectTold(log.Faults);
    const std::map<std::string, Bytes> files = FilesBelow(out);
    // The first entries' new files, then the earlier ones, each whole.
    std::map<std::string, Bytes> expected;
    bool newSoFar = true;
    for (const auto& [name, fresh, earlier] : entries) {
      const auto found = files.find(name);
      newSoFar = newSoFar && found != files.end() && found->second == fresh;
      if (newSoFar) {
        expected[name] = fresh;
      } else if (earlier) {
        expected[name] = *earlier;
      }
    }
    EXPECT_TRUE(files == expected) << files.size() << " files, none half-written or lost";
    EXPECT_EQ(fixtures::ReadFile(in.string()), archive);
  });
  std::printf("a conversion's run: %d calls, each failed in turn\n", points);
  EXPECT_GE(points, 20);
}

TEST(IoFaultTable, EveryCallOfARewriteFailingInTurn) {
  namespace wave = testing_support::wave_files;
  TempDir root;
  const Bytes archive = ArchiveBuilder()
                            .Add("a001", SoundEntryBlock(fixtures::SpeechLikeCodes(6000, 4)))
                            .Add("x", Bytes{'x'})
                            .Add("a002", SoundEntryBlock(fixtures::SpeechLikeCodes(3000, 5)))
                            .Build();
  const fs::path base = root.path() / "base.pcs", folder = root.path() / "rep",
                 second = root.path() / "two.wav", out = root.path() / "out";
  fixtures::WriteFile(base.string(), archive);
  fs::create_directory(folder);
  const Bytes first = wave::Wav(wave::Decode(fixtures::SpeechLikeCodes(6000, 6)));
  const Bytes other = wave::Wav(wave::Decode(fixtures::SpeechLikeCodes(2000, 7)));
  fixtures::WriteFile((folder / "a001.wav").string(), first);
  fixtures::WriteFile(second.string(), other);
  const Bytes earlier{'e', 'a', 'r', 'l', 'i', 'e', 'r'};
  FaultLog log;
  Bytes written;  // the clean run's archive
  auto run = [&](bool clean) {
    fs::remove_all(out);
    fs::create_directory(out);
    fixtures::WriteFile((out / "new.pcs").string(), earlier);
    log = {};
    engine::RewriteRequest request;
    request.Base = base.string();
    request.Output = (out / "new.pcs").string();
    request.Sources = {{folder.string(), std::nullopt}, {second.string(), 2u}};
    request.Effort = 0;
    request.Jobs = 1;
    const engine::RewriteOutcome outcome =
        engine::RewriteArchive(request, engine::StopToken(), log);
    if (clean) {
      EXPECT_TRUE(log.Faults.empty());
      written = fixtures::ReadFile((out / "new.pcs").string());
    }
    const bool failed =
        outcome == engine::RewriteOutcome::Failed || outcome == engine::RewriteOutcome::Refused;
    EXPECT_TRUE(failed || outcome == engine::RewriteOutcome::Written);
    return !failed;
  };
  const int points = EveryCallFailingInTurn(run, [&](Call call) {
    ExpectTold(log.Faults);
    // Nothing is put in place, but for the folder's sync, which can only
    // come after the rename: the whole new archive is in place then.
    const Bytes kept = call == Call::SyncFolder ? written : earlier;
    EXPECT_TRUE(FilesBelow(out) == (std::map<std::string, Bytes>{{"new.pcs", kept}}))
        << "the earlier archive or the whole new one, and no temporary file";
    EXPECT_EQ(fixtures::ReadFile(base.string()), archive);
    EXPECT_EQ(fixtures::ReadFile((folder / "a001.wav").string()), first);
    EXPECT_EQ(fixtures::ReadFile(second.string()), other);
  });
  ASSERT_NE(written, earlier);
  std::printf("a rewrite's run: %d calls, each failed in turn\n", points);
  EXPECT_GE(points, 20);
}

}  // namespace
