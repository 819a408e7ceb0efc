// The output file's logic over primitives that fail at a chosen step: what no
// real disk can be made to do on demand (a close, a link or a rename that
// fails, a temporary name taken again and again, a name taken between the
// look and the link). Whatever step fails, no temporary or unnamed file is
// left, the earlier file keeps its bytes and its permission bits, and every
// folder and file opened is closed.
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

// Names the points where a test can make the fake fail. A primitive passes its own step to Fails,
// which compares it with FailAt. None and ForcedStop are passed by no primitive, so with either of
// them the calls succeed as usual, and the test bodies act on ForcedStop themselves.
enum class Step {
  None,
  OpenFolder,
  OpenSubFolder,
  Inspect,
  CanOpenForWriting,
  CreateExclusive,
  CreateUnnamed,
  Write,
  Sync,
  Close,
  Link,
  Rename,
  SyncFolder,
  ForcedStop,  // RemoveTemporaryFilesNow while the file is being written
};

// The defaulted comparison covers bytes and permissions together, so comparing whole Files maps
// also catches lost permission bits. 0666 is what a newly created entry starts with.
struct StoredFile {
  std::string Bytes;
  unsigned Permissions = 0666;
  bool operator==(const StoredFile&) const = default;
};

using platform::Result;
using platform::Status;

// What another program puts under the file's name meanwhile.
const StoredFile kOther{"other", 0644};

// Files by path, folders by path; a path is the folders and the name joined
// with '/'.
class FakeFileSystem final : public Primitives {
 public:
  // Counts itself in OpenFolders for as long as it lives, so a count of zero at the end of a test
  // proves that each folder was let go. A copy would be subtracted without having been added,
  // hence no copying.
  struct FakeFolder final : Folder {
    FakeFolder(FakeFileSystem& fs, std::string path) : System(fs), Path(std::move(path)) {
      ++System.OpenFolders;
    }
    ~FakeFolder() override { --System.OpenFolders; }
    FakeFolder(const FakeFolder&) = delete;
    FakeFolder& operator=(const FakeFolder&) = delete;
    FakeFileSystem& System;
    std::string Path;
  };
  // Keeps its path in OpenFiles from construction until Close or destruction, whichever comes
  // first; erasing it a second time does nothing.
  struct FakeFile final : File {
    FakeFile(FakeFileSystem& fs, std::string path, bool unnamed = false)
        : System(fs), Path(std::move(path)), Unnamed(unnamed) {
      System.OpenFiles.insert(Path);
    }
    // An unnamed file goes with its last descriptor.
    ~FakeFile() override {
      // Path is read here at the end of the file's life, so Link must have updated it by then, or
      // the entry of the new name would stay listed as open.
      System.OpenFiles.erase(Path);
      if (Unnamed) System.Files.erase(Path);
    }
    FakeFile(const FakeFile&) = delete;
    FakeFile& operator=(const FakeFile&) = delete;
    FakeFileSystem& System;
    std::string Path;  // an unnamed file's is its folder's and "#n"
    bool Unnamed;
  };

  // Stays set for the whole test, so each call at that step fails, not just the first one.
  Step FailAt = Step::None;
  // Counts down by one per refusal: with 15, the first fifteen tries are refused and the sixteenth
  // creates the file.
  int NamesTaken = 0;            // how many temporary names are found taken before one is free
  bool MakesUnnamed = true;      // as Linux does
  // Used up by the first Link that gets past the failure check, so a second Link under another
  // name can succeed.
  bool NameTakenAtLink = false;  // another file takes the name between the look and the link
  int UnnamedMade = 0;
  std::vector<std::string> LinkedNames;
  std::set<std::string> Folders;
  std::set<std::string> Links;
  // Mutable because RemoveNow is const and still has to erase entries.
  mutable std::map<std::string, StoredFile> Files;
  int OpenFolders = 0;
  // Holds paths rather than a count, so that Sync can check that its file is still open and Rename
  // that its source is closed.
  std::set<std::string> OpenFiles;
  std::vector<std::string> TriedNames;
  std::vector<std::string> Synced;  // "file", "folder PATH", in order

  Result<std::unique_ptr<platform::InputFile>> OpenInput(const std::string&) override {
    return Status::Failure("no input here");
  }
  Result<std::unique_ptr<Folder>> OpenFolder(const std::string& path) override {
    if (Status failed = Fails(Step::OpenFolder); !failed) return failed;
    if (!Folders.count(path)) return Status::Failure("no such folder");
    return Held(path);
  }
  // Gives a second, separately counted hold on the same path, so both must be released before
  // OpenFolders is back to zero. It ignores FailAt.
  Result<std::unique_ptr<Folder>> HoldAgain(Folder& folder) override {
    return Held(static_cast<FakeFolder&>(folder).Path);
  }
  Result<std::unique_ptr<Folder>> OpenSubFolder(std::unique_ptr<Folder> parent,
                                                const std::string& name) override {
    // The path has to be built before the parent is released, since it is read from the parent.
    // The release comes before the failure checks, so the parent is closed whether or not the
    // subfolder opens.
    const std::string path = PathOf(*parent, name);
    parent.reset();
    if (Status failed = Fails(Step::OpenSubFolder); !failed) return failed;
    // A path listed in Links is refused even if Folders holds it too, so a linked subfolder is not
    // followed.
    if (Links.count(path) || !Folders.count(path)) return Status::Failure("no such folder");
    return Held(path);
  }
  // A missing name is a success that returns an untouched Entry; a failure comes back just when
  // the test has chosen this step.
  Result<Entry> Inspect(Folder& folder, const std::string& name, bool) override {
    if (Status failed = Fails(Step::Inspect); !failed) return failed;
    Entry entry;
    const auto file = Files.find(PathOf(folder, name));
    if (file == Files.end()) return entry;
    entry.Exists = true;
    // Read-only means that no write bit is set for owner, group or others. For 0640, masking with
    // 0222 leaves 0200, so that file counts as writable.
    entry.ReadOnly = (file->second.Permissions & 0222) == 0;
    entry.Permissions = file->second.Permissions;
    return entry;
  }
  Status CanOpenForWriting(Folder&, const std::string&) override {
    return Fails(Step::CanOpenForWriting);
  }
  Result<std::unique_ptr<File>> CreateExclusive(Folder& folder, const std::string& name) override {
    const std::string path = PathOf(folder, name);
    // Noted before the failure check, so TriedNames holds refused and failed attempts as well as
    // the one that succeeds.
    TriedNames.push_back(path);
    if (Status failed = Fails(Step::CreateExclusive); !failed) return failed;
    if (NamesTaken > 0 || Files.count(path)) {
      --NamesTaken;
      // NameTaken is a different status from Failure, which lets the caller try another name: the
      // table expects success after fifteen taken names, but failure at once suits any other
      // error.
      return Status::NameTaken("taken");
    }
    Files[path] = {};
    return std::unique_ptr<File>(std::make_unique<FakeFile>(*this, path));
  }
  // Refuses with an ordinary failure, either at the chosen step or where unnamed files are not
  // made. In both cases the fresh-file table expects the caller to fall back to a named temporary
  // file.
  Result<std::unique_ptr<File>> CreateUnnamed(Folder& folder) override {
    if (Status failed = Fails(Step::CreateUnnamed); !failed) return failed;
    if (!MakesUnnamed) return Status::Failure("no unnamed files here");
    // The unnamed file gets an entry under a made-up path, such as "out/sub/#1", so one left
    // behind would show up when Files is compared. The counter rises after the checks, so refused
    // attempts are not counted.
    const std::string path = PathOf(folder, "#" + std::to_string(++UnnamedMade));
    Files[path] = {};
    return std::unique_ptr<File>(std::make_unique<FakeFile>(*this, path, true));
  }
  Status Link(File& file, Folder& folder, const std::string& name) override {
    auto& fake = static_cast<FakeFile&>(file);
    EXPECT_TRUE(fake.Unnamed) << "a named file linked";
    const std::string path = PathOf(folder, name);
    // Recorded before anything can fail, so the test can check the order of names tried, including
    // those refused.
    LinkedNames.push_back(path);
    if (Status failed = Fails(Step::Link); !failed) return failed;
    // Plays the other program: its file appears under the wanted name just before the check below,
    // which then answers NameTaken. The flag is cleared first, so the next Link goes through.
    if (NameTakenAtLink) {
      NameTakenAtLink = false;
      Files[path] = kOther;
    }
    if (Files.count(path)) return Status::NameTaken("taken");
    // Moves the entry to its new name along with the open-file record and the handle's own path.
    // Clearing Unnamed at the end matters most: otherwise the destructor would erase the file just
    // linked.
    Files[path] = Files[fake.Path];
    Files.erase(fake.Path);
    OpenFiles.erase(fake.Path);
    OpenFiles.insert(path);
    fake.Path = path;
    fake.Unnamed = false;
    return {};
  }
  void KeepPermissions(File& file, unsigned permissions) override {
    Files[static_cast<FakeFile&>(file).Path].Permissions = permissions;
  }
  Status Write(File& file, const void* data, std::size_t length) override {
    if (Status failed = Fails(Step::Write); !failed) return failed;
    // Appends, so consecutive writes join up: "new " and "data" become "new data". A failed write
    // has returned before this and adds no bytes.
    Files[static_cast<FakeFile&>(file).Path].Bytes.append(static_cast<const char*>(data), length);
    return {};
  }
  Status ReadAt(File& file, std::uint64_t offset, void* buffer, std::size_t length) override {
    const std::string& bytes = Files[static_cast<FakeFile&>(file).Path].Bytes;
    // Gives the whole range or nothing. With eight bytes stored, reading eight from offset 0
    // works, while from offset 1 it would need nine and fails.
    if (offset + length > bytes.size()) return Status::Failure("past the end");
    std::memcpy(buffer, bytes.data() + offset, length);
    return {};
  }
  Status Sync(File& file) override {
    EXPECT_TRUE(OpenFiles.count(static_cast<FakeFile&>(file).Path)) << "synced once closed";
    // Recorded even if the sync then fails, which is why the tests expect "file" in the list for
    // the Syncing cases too.
    Synced.push_back("file");
    return Fails(Step::Sync);
  }
  Status Close(File& file) override {
    // The file counts as closed even when Close reports a failure, so a failing close must not
    // leave the test with an open file.
    OpenFiles.erase(static_cast<FakeFile&>(file).Path);
    return Fails(Step::Close);
  }
  Status SyncFolder(Folder& folder) override {
    Synced.push_back("folder " + static_cast<FakeFolder&>(folder).Path);
    return Fails(Step::SyncFolder);
  }
  // Replaces whatever is under the target name, permissions included, so the source must already
  // carry the bits to be kept. On failure both entries stay as they were.
  Status Rename(Folder& folder, const std::string& from, const std::string& to) override {
    const std::string source = PathOf(folder, from);
    EXPECT_FALSE(OpenFiles.count(source)) << "renamed while still open";
    if (Status failed = Fails(Step::Rename); !failed) return failed;
    // Checked before the move because indexing the map with a missing source would create an empty
    // entry and hide the mistake.
    if (!Files.count(source)) return Status::Failure("no such file");
    Files[PathOf(folder, to)] = Files[source];
    Files.erase(source);
    return {};
  }
  void Remove(Folder& folder, const std::string& name) override {
    Files.erase(PathOf(folder, name));
  }
  // Copies the full path, with its closing zero, into the note's fixed buffer. A path that does
  // not fit is refused rather than cut short, since a shortened path could name another file.
  bool NoteRemoval(Folder& folder, const std::string& name, platform::RemovalNote& note) override {
    const std::string path = PathOf(folder, name);
    if (path.size() >= sizeof note.Name) return false;
    std::memcpy(note.Name, path.c_str(), path.size() + 1);
    return true;
  }
  // Works from the note alone, with no folder or file object, as a forced stop needs.
  void RemoveNow(const platform::RemovalNote& note) const noexcept override {
    Files.erase(note.Name);
  }
  bool IsSeparator(char c) const override { return c == '/'; }
  Status MakeFolder(const std::string& path) override {
    Folders.insert(path);
    return {};
  }
  Result<Kind> KindAt(const std::string& path) override {
    if (Folders.count(path)) return Kind::Folder;
    if (Files.count(path)) return Kind::RegularFile;
    return Status::Failure("nothing there");
  }
  Status Refuse(Refusal) override { return Status::Failure("refused"); }

 private:
  // The failure at `step`, where the test has chosen it.
  Status Fails(Step step) const {
    if (FailAt != step) return {};
    return Status::Failure("the fake fails here");
  }
  std::unique_ptr<Folder> Held(const std::string& path) {
    return std::make_unique<FakeFolder>(*this, path);
  }
  static std::string PathOf(Folder& folder, const std::string& name) {
    // The cast holds because the folders used with this fake all come from Held, which makes
    // FakeFolder objects.
    return static_cast<FakeFolder&>(folder).Path + "/" + name;
  }
};

struct LogicCase {
  const char* Name;
  Step FailAt;
  int NamesTaken;
  // The step at which the caller learns of the failure: CreateFile,
  // Write, Sync or Commit (None: it succeeds); or Commit once the file is in
  // place, when the folder could not be synced after the rename.
  enum { Creating, Writing, Syncing, Committing, SyncingTheFolder, Succeeding } Fails;
  bool Durable = false;  // synced before it is committed
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of its raw bytes.
void PrintTo(const LogicCase& c, std::ostream* os) { *os << c.Name; }

class OutputFileLogic : public testing::TestWithParam<LogicCase> {};

// Runs one table row against a folder that already holds v.wav, then compares the fake's whole
// state. The folder and file live in an inner block, so their destructors have cleaned up before
// the final checks.
TEST_P(OutputFileLogic, LeavesTheEarlierFileOrTheWholeNewOne) {
  const LogicCase& c = GetParam();
  FakeFileSystem fs;
  fs.Folders = {"out", "out/sub"};
  const StoredFile earlier{"old", 0640};
  fs.Files["out/sub/v.wav"] = earlier;
  fs.FailAt = c.FailAt;
  fs.NamesTaken = c.NamesTaken;
  {
    auto folder = platform::OpenOutputFolderWith(fs, "out");
    auto file = folder->CreateFile("sub/v.wav");
    EXPECT_EQ(!file, c.Fails == LogicCase::Creating);
    if (!file) {
      EXPECT_FALSE(file.Reason().empty());
    } else {
      // The second write is not attempted once the first has failed.
      const bool written = file->Write("new ", 4) && file->Write("data", 4);
      EXPECT_EQ(written, c.Fails != LogicCase::Writing);
      if (written) {
        char back[8] = {};
        EXPECT_TRUE(file->ReadAt(0, back, sizeof back));
        EXPECT_EQ(std::string(back, sizeof back), "new data") << "read back before it is in place";
        EXPECT_FALSE(file->ReadAt(1, back, sizeof back)) << "nothing is read past what was written";
      }
      if (written && c.Durable) {
        EXPECT_EQ(file->Sync().Ok(), c.Fails != LogicCase::Syncing);
      }
      // Commit is skipped here, as the stop comes in the middle of writing. One entry must remain,
      // the earlier file.
      if (c.FailAt == Step::ForcedStop) {
        platform::RemoveTemporaryFilesNow();
        EXPECT_EQ(fs.Files.size(), 1u) << "the note names the temporary file";
      } else {
        // Also covers a failed Sync: Commit must then refuse, so the earlier file is not replaced
        // by data that may not be on the disk.
        EXPECT_EQ(file->Commit().Ok(), c.Fails == LogicCase::Succeeding);
        EXPECT_FALSE(file->Write("more", 4)) << "nothing is written after Commit";
      }
    }
  }
  // If syncing the folder fails, Commit reports failure although the rename is already done, so
  // the new bytes are expected in place.
  const bool inPlace = c.Fails == LogicCase::Succeeding || c.Fails == LogicCase::SyncingTheFolder;
  const std::map<std::string, StoredFile> expected = {
      {"out/sub/v.wav", inPlace ? StoredFile{"new data", 0640} : earlier}};
  // A durable file is synced while still open, its folder once it is in it.
  std::vector<std::string> synced;
  if (c.Durable && c.Fails != LogicCase::Creating && c.Fails != LogicCase::Writing) {
    synced.push_back("file");
    if (inPlace) synced.push_back("folder out/sub");
  }
  EXPECT_EQ(fs.Synced, synced);
  EXPECT_EQ(fs.Files, expected) << "no temporary file left, the earlier one intact";
  EXPECT_EQ(fs.OpenFolders, 0);
  EXPECT_TRUE(fs.OpenFiles.empty());
  for (const std::string& tried : fs.TriedNames) {
    EXPECT_TRUE(tried.starts_with("out/sub/.v.wav.")) << tried;
    EXPECT_TRUE(tried.ends_with(".tmp")) << tried;
  }
  // Matches the table: fifteen taken names still leave a sixteenth try, while a thousand make
  // CreateFile give up.
  EXPECT_LE(fs.TriedNames.size(), 16u) << "the create loop is bounded";
  EXPECT_EQ(fs.UnnamedMade, 0) << "a file that replaces another is named from the start";
}

// The last argument turns Name into the test's name, so names must be unique and made of letters
// and digits. ForcedStop is marked Committing though Commit is not called; that just tells the
// checks the earlier file stays.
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
    [](const testing::TestParamInfo<LogicCase>& param) { return std::string(param.param.Name); });

// A file whose name is free: unnamed until it is committed, then linked
// under its name in one call, with no temporary name; or named from the
// start where the system makes no unnamed files; or, when another file has
// taken the name since the look, named and moved over it as a replacing file
// is.
struct FreshCase {
  const char* Name;
  Step FailAt;
  enum { Creating, Writing, Syncing, Committing, SyncingTheFolder, Succeeding } Fails;
  bool Durable = false;
  // What the fake system offers, whereas Unnamed below is what the test expects to happen. They
  // differ in NoUnnamedFileThisTime, where unnamed files are supported but creating one fails.
  bool MakesUnnamed = true;
  bool NameTakenAtLink = false;
  bool Unnamed = true;  // written unnamed, with no temporary name tried
};

void PrintTo(const FreshCase& c, std::ostream* os) { *os << c.Name; }

class FreshOutputFile : public testing::TestWithParam<FreshCase> {};

// Runs one table row with no file under the name beforehand, so success means the new file is
// there and failure means that nothing of it is.
TEST_P(FreshOutputFile, IsInPlaceWholeOrNotAtAll) {
  const FreshCase& c = GetParam();
  FakeFileSystem fs;
  fs.Folders = {"out", "out/sub"};
  fs.FailAt = c.FailAt;
  fs.MakesUnnamed = c.MakesUnnamed;
  fs.NameTakenAtLink = c.NameTakenAtLink;
  {
    auto folder = platform::OpenOutputFolderWith(fs, "out");
    auto file = folder->CreateFile("sub/v.wav");
    ASSERT_EQ(!file, c.Fails == FreshCase::Creating);
    if (file) {
      const bool written = file->Write("new ", 4) && file->Write("data", 4);
      EXPECT_EQ(written, c.Fails != FreshCase::Writing);
      if (written) {
        char back[8] = {};
        EXPECT_TRUE(file->ReadAt(0, back, sizeof back));
        EXPECT_EQ(std::string(back, sizeof back), "new data");
      }
      if (written && c.Durable) {
        EXPECT_EQ(file->Sync().Ok(), c.Fails != FreshCase::Syncing);
      }
      if (c.FailAt == Step::ForcedStop) {
        platform::RemoveTemporaryFilesNow();
      } else {
        EXPECT_EQ(file->Commit().Ok(), c.Fails == FreshCase::Succeeding);
      }
    }
  }
  const bool inPlace = c.Fails == FreshCase::Succeeding || c.Fails == FreshCase::SyncingTheFolder;
  std::map<std::string, StoredFile> expected;
  if (inPlace) {
    // With no earlier file to take permissions from, the new one keeps the 0666 it was created
    // with.
    expected["out/sub/v.wav"] = {"new data", 0666};
  } else if (c.NameTakenAtLink) {
    // Reached when the rename fails after the name was taken: the other program's file must
    // survive unchanged.
    expected["out/sub/v.wav"] = kOther;
  }
  EXPECT_EQ(fs.Files, expected) << "no unnamed or temporary file left";
  std::vector<std::string> synced;
  if (c.Durable && c.Fails != FreshCase::Creating && c.Fails != FreshCase::Writing) {
    synced.push_back("file");
    if (inPlace) synced.push_back("folder out/sub");
  }
  EXPECT_EQ(fs.Synced, synced);
  EXPECT_EQ(fs.UnnamedMade, c.Unnamed ? 1 : 0);
  // Holds for NameTakenAtLink too, because there the temporary name is given by Link and not by
  // CreateExclusive, which is what fills TriedNames.
  EXPECT_EQ(fs.TriedNames.empty(), c.Unnamed) << "a temporary name only for a named file";
  // Looks at the links just in the cases that get as far as Commit with an unnamed file; after a
  // failed write or sync, or a forced stop, there may be none.
  if (c.Unnamed && c.Fails != FreshCase::Writing && c.Fails != FreshCase::Syncing &&
      c.FailAt != Step::ForcedStop) {
    ASSERT_FALSE(fs.LinkedNames.empty());
    EXPECT_EQ(fs.LinkedNames.front(), "out/sub/v.wav") << "linked under its own name first";
    for (std::size_t i = 1; i < fs.LinkedNames.size(); ++i)
      EXPECT_TRUE(fs.LinkedNames[i].starts_with("out/sub/.v.wav.")) << fs.LinkedNames[i];
    // A second link is expected when the name was taken, and not after an ordinary link failure,
    // which ends the commit.
    EXPECT_EQ(fs.LinkedNames.size() > 1, c.NameTakenAtLink);
  }
  EXPECT_EQ(fs.OpenFolders, 0);
  EXPECT_TRUE(fs.OpenFiles.empty());
}

// In CloseOnceLinked the file already has its final name when Close fails, and the empty map
// expected there means Commit must take that name away again.
INSTANTIATE_TEST_SUITE_P(
    Table, FreshOutputFile,
    testing::Values(
        FreshCase{"Succeeds", Step::None, FreshCase::Succeeding},
        FreshCase{"SucceedsDurably", Step::None, FreshCase::Succeeding, true},
        FreshCase{"Write", Step::Write, FreshCase::Writing},
        FreshCase{"Sync", Step::Sync, FreshCase::Syncing, true},
        FreshCase{"Link", Step::Link, FreshCase::Committing},
        FreshCase{"CloseOnceLinked", Step::Close, FreshCase::Committing},
        FreshCase{"SyncFolder", Step::SyncFolder, FreshCase::SyncingTheFolder, true},
        FreshCase{"ForcedStop", Step::ForcedStop, FreshCase::Committing},
        FreshCase{"NameTakenAtLink", Step::None, FreshCase::Succeeding, false, true, true},
        FreshCase{"NameTakenAtLinkThenRename", Step::Rename, FreshCase::Committing, false, true,
                  true},
        FreshCase{"NoUnnamedFiles", Step::None, FreshCase::Succeeding, false, false, false, false},
        FreshCase{"NoUnnamedFileThisTime", Step::CreateUnnamed, FreshCase::Succeeding, false, true,
                  false, false}),
    [](const testing::TestParamInfo<FreshCase>& param) { return std::string(param.param.Name); });

}  // namespace
