// The output file's logic over primitives that fail at a chosen step: what no
// real disk can be made to do on demand (a close or a rename that fails, a
// temporary name taken again and again). Whatever step fails, no temporary
// file is left, the earlier file keeps its bytes and its permission bits,
// and every folder and file opened is closed.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/FileSystemPrimitives.h"
#include "platform/Files.h"

namespace {

using Primitives = platform::FileSystemPrimitives;

enum class Step {
  None,
  OpenFolder,
  OpenSubFolder,
  Inspect,
  CanOpenForWriting,
  CreateExclusive,
  Write,
  Sync,
  Close,
  Rename,
  SyncFolder,
  ForcedStop,  // RemoveTemporaryFilesNow while the file is being written
};

struct StoredFile {
  std::string bytes;
  unsigned permissions = 0666;
  bool operator==(const StoredFile&) const = default;
};

// Files by path, folders by path; a path is the folders and the name joined
// with '/'.
class FakeFileSystem final : public Primitives {
 public:
  struct FakeFolder final : Folder {
    FakeFolder(FakeFileSystem& fs, std::string p) : system(fs), path(std::move(p)) {
      ++system.openFolders;
    }
    ~FakeFolder() override { --system.openFolders; }
    FakeFolder(const FakeFolder&) = delete;
    FakeFolder& operator=(const FakeFolder&) = delete;
    FakeFileSystem& system;
    std::string path;
  };
  struct FakeFile final : File {
    FakeFile(FakeFileSystem& fs, std::string p) : system(fs), path(std::move(p)) {
      system.openFiles.insert(path);
    }
    ~FakeFile() override { system.openFiles.erase(path); }
    FakeFile(const FakeFile&) = delete;
    FakeFile& operator=(const FakeFile&) = delete;
    FakeFileSystem& system;
    std::string path;
  };

  Step failAt = Step::None;
  int namesTaken = 0;  // how many temporary names are found taken before one is free
  std::set<std::string> folders;
  std::set<std::string> links;
  mutable std::map<std::string, StoredFile> files;
  int openFolders = 0;
  std::set<std::string> openFiles;
  std::vector<std::string> triedNames;
  std::vector<std::string> synced;  // "file", "folder PATH", in order

  std::unique_ptr<platform::InputFile> OpenInput(const std::string&) override { return nullptr; }
  std::unique_ptr<Folder> OpenFolder(const std::string& path) override {
    if (Fails(Step::OpenFolder) || !folders.count(path)) return nullptr;
    return std::make_unique<FakeFolder>(*this, path);
  }
  std::unique_ptr<Folder> Reopen(Folder& folder) override {
    return std::make_unique<FakeFolder>(*this, static_cast<FakeFolder&>(folder).path);
  }
  std::unique_ptr<Folder> OpenSubFolder(std::unique_ptr<Folder> parent,
                                        const std::string& name) override {
    const std::string path = PathOf(*parent, name);
    parent.reset();
    if (Fails(Step::OpenSubFolder) || links.count(path) || !folders.count(path)) {
      platform::SetLastFileError("no such folder");
      return nullptr;
    }
    return std::make_unique<FakeFolder>(*this, path);
  }
  std::optional<Entry> Inspect(Folder& folder, const std::string& name, bool) override {
    if (Fails(Step::Inspect)) return std::nullopt;
    Entry entry;
    const auto file = files.find(PathOf(folder, name));
    if (file == files.end()) return entry;
    entry.exists = true;
    entry.readOnly = (file->second.permissions & 0222) == 0;
    entry.permissions = file->second.permissions;
    return entry;
  }
  bool CanOpenForWriting(Folder&, const std::string&) override {
    return !Fails(Step::CanOpenForWriting);
  }
  Created CreateExclusive(Folder& folder, const std::string& name) override {
    const std::string path = PathOf(folder, name);
    triedNames.push_back(path);
    if (Fails(Step::CreateExclusive)) return {nullptr, false};
    if (namesTaken > 0 || files.count(path)) {
      --namesTaken;
      platform::SetLastFileError("taken");
      return {nullptr, true};
    }
    files[path] = {};
    return {std::make_unique<FakeFile>(*this, path), false};
  }
  void KeepPermissions(File& file, unsigned permissions) override {
    files[static_cast<FakeFile&>(file).path].permissions = permissions;
  }
  bool Write(File& file, const void* data, std::size_t length) override {
    if (Fails(Step::Write)) return false;
    files[static_cast<FakeFile&>(file).path].bytes.append(static_cast<const char*>(data), length);
    return true;
  }
  bool ReadAt(File& file, std::uint64_t offset, void* buffer, std::size_t length) override {
    const std::string& bytes = files[static_cast<FakeFile&>(file).path].bytes;
    if (offset + length > bytes.size()) return false;
    std::memcpy(buffer, bytes.data() + offset, length);
    return true;
  }
  bool Sync(File& file) override {
    EXPECT_TRUE(openFiles.count(static_cast<FakeFile&>(file).path)) << "synced once closed";
    synced.push_back("file");
    return !Fails(Step::Sync);
  }
  bool Close(File& file) override {
    openFiles.erase(static_cast<FakeFile&>(file).path);
    return !Fails(Step::Close);
  }
  bool SyncFolder(Folder& folder) override {
    synced.push_back("folder " + static_cast<FakeFolder&>(folder).path);
    return !Fails(Step::SyncFolder);
  }
  bool Rename(Folder& folder, const std::string& from, const std::string& to) override {
    const std::string source = PathOf(folder, from);
    EXPECT_FALSE(openFiles.count(source)) << "renamed while still open";
    if (Fails(Step::Rename) || !files.count(source)) return false;
    files[PathOf(folder, to)] = files[source];
    files.erase(source);
    return true;
  }
  void Remove(Folder& folder, const std::string& name) override {
    files.erase(PathOf(folder, name));
  }
  bool NoteRemoval(Folder& folder, const std::string& name, platform::RemovalNote& note) override {
    const std::string path = PathOf(folder, name);
    if (path.size() >= sizeof note.name) return false;
    std::memcpy(note.name, path.c_str(), path.size() + 1);
    return true;
  }
  void RemoveNow(const platform::RemovalNote& note) const noexcept override {
    files.erase(note.name);
  }
  bool IsSeparator(char c) const override { return c == '/'; }
  bool MakeFolder(const std::string& path) override {
    folders.insert(path);
    return true;
  }
  std::optional<Kind> KindAt(const std::string& path) override {
    if (folders.count(path)) return Kind::Folder;
    if (files.count(path)) return Kind::RegularFile;
    return std::nullopt;
  }
  void Refuse(Refusal) override { platform::SetLastFileError("refused"); }

 private:
  bool Fails(Step step) {
    if (failAt != step) return false;
    platform::SetLastFileError("the fake fails here");
    return true;
  }
  static std::string PathOf(Folder& folder, const std::string& name) {
    return static_cast<FakeFolder&>(folder).path + "/" + name;
  }
};

struct LogicCase {
  const char* name;
  Step failAt;
  int namesTaken;
  // The step at which the caller learns of the failure: CreateFile,
  // Write, Sync or Commit (None: it succeeds); or Commit once the file is in
  // place, when the folder could not be synced after the rename.
  enum { Creating, Writing, Syncing, Committing, SyncingTheFolder, Succeeding } fails;
  bool durable = false;  // synced before it is committed
};

void PrintTo(const LogicCase& c, std::ostream* os) { *os << c.name; }

class OutputFileLogic : public testing::TestWithParam<LogicCase> {};

TEST_P(OutputFileLogic, LeavesTheEarlierFileOrTheWholeNewOne) {
  const LogicCase& c = GetParam();
  FakeFileSystem fs;
  fs.folders = {"out", "out/sub"};
  const StoredFile earlier{"old", 0640};
  fs.files["out/sub/v.wav"] = earlier;
  fs.failAt = c.failAt;
  fs.namesTaken = c.namesTaken;
  {
    auto folder = platform::OpenOutputFolderWith(fs, "out");
    auto file = folder->CreateFile("sub/v.wav");
    EXPECT_EQ(file == nullptr, c.fails == LogicCase::Creating);
    if (!file) {
      EXPECT_FALSE(platform::LastFileError().empty());
    } else {
      const bool written = file->Write("new ", 4) && file->Write("data", 4);
      EXPECT_EQ(written, c.fails != LogicCase::Writing);
      if (written) {
        char back[8] = {};
        EXPECT_TRUE(file->ReadAt(0, back, sizeof back));
        EXPECT_EQ(std::string(back, sizeof back), "new data") << "read back before it is in place";
        EXPECT_FALSE(file->ReadAt(1, back, sizeof back)) << "nothing is read past what was written";
      }
      if (written && c.durable) {
        EXPECT_EQ(file->Sync(), c.fails != LogicCase::Syncing);
      }
      if (c.failAt == Step::ForcedStop) {
        platform::RemoveTemporaryFilesNow();
        EXPECT_EQ(fs.files.size(), 1u) << "the note names the temporary file";
      } else {
        EXPECT_EQ(file->Commit(), c.fails == LogicCase::Succeeding);
        EXPECT_FALSE(file->Write("more", 4)) << "nothing is written after Commit";
      }
    }
  }
  const bool inPlace = c.fails == LogicCase::Succeeding || c.fails == LogicCase::SyncingTheFolder;
  const std::map<std::string, StoredFile> expected = {
      {"out/sub/v.wav", inPlace ? StoredFile{"new data", 0640} : earlier}};
  // A durable file is synced while still open, its folder once it is in it.
  std::vector<std::string> synced;
  if (c.durable && c.fails != LogicCase::Creating && c.fails != LogicCase::Writing) {
    synced.push_back("file");
    if (inPlace) synced.push_back("folder out/sub");
  }
  EXPECT_EQ(fs.synced, synced);
  EXPECT_EQ(fs.files, expected) << "no temporary file left, the earlier one intact";
  EXPECT_EQ(fs.openFolders, 0);
  EXPECT_TRUE(fs.openFiles.empty());
  for (const std::string& tried : fs.triedNames) {
    EXPECT_TRUE(tried.starts_with("out/sub/.v.wav.")) << tried;
    EXPECT_TRUE(tried.ends_with(".tmp")) << tried;
  }
  EXPECT_LE(fs.triedNames.size(), 16u) << "the create loop is bounded";
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputFileLogic,
    testing::Values(LogicCase{"Succeeds", Step::None, 0, LogicCase::Succeeding},
                    LogicCase{"OpenFolder", Step::OpenFolder, 0, LogicCase::Creating},
                    LogicCase{"OpenSubFolder", Step::OpenSubFolder, 0, LogicCase::Creating},
                    LogicCase{"Inspect", Step::Inspect, 0, LogicCase::Creating},
                    LogicCase{"CanOpenForWriting", Step::CanOpenForWriting, 0, LogicCase::Creating},
                    LogicCase{"CreateExclusive", Step::CreateExclusive, 0, LogicCase::Creating},
                    LogicCase{"FifteenNamesTaken", Step::None, 15, LogicCase::Succeeding},
                    LogicCase{"EveryNameTaken", Step::None, 1000, LogicCase::Creating},
                    LogicCase{"Write", Step::Write, 0, LogicCase::Writing},
                    LogicCase{"SucceedsDurably", Step::None, 0, LogicCase::Succeeding, true},
                    LogicCase{"Sync", Step::Sync, 0, LogicCase::Syncing, true},
                    LogicCase{"SyncFolder", Step::SyncFolder, 0, LogicCase::SyncingTheFolder, true},
                    LogicCase{"Close", Step::Close, 0, LogicCase::Committing},
                    LogicCase{"Rename", Step::Rename, 0, LogicCase::Committing},
                    LogicCase{"ForcedStop", Step::ForcedStop, 0, LogicCase::Committing}),
    [](const testing::TestParamInfo<LogicCase>& param) { return std::string(param.param.name); });

}  // namespace
