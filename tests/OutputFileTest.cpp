// The platform's file layer where the surroundings are hostile: file
// identities, links planted in the output folder, the archive as its own
// output, and temporary files removed on a forced stop. Runs on Linux and,
// in the Windows build, under Wine.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif
#ifdef __linux__
#include <fcntl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>

#include "TestSupport.h"
#include "platform/FileIdentity.h"
#include "platform/Files.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;
using testing_support::TempDir;

// Every name in `folder`, hidden ones included.
std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(TempDir::Utf8(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

// A symbolic link at `link` to `target`, a folder or a file; false where none
// can be made.
bool MakeLink(const fs::path& target, const fs::path& link, bool toFolder) {
#ifdef _WIN32
  // The C++ library of mingw-w64 has no create_symlink. Wine 8 reports
  // success and makes nothing, hence the look at the link afterwards (its
  // own attributes, whether or not its target exists).
  const DWORD flags =
      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE | (toFolder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0);
  return CreateSymbolicLinkW(link.wstring().c_str(), target.wstring().c_str(), flags) != 0 &&
         GetFileAttributesW(link.wstring().c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  std::error_code error;
  if (toFolder)
    fs::create_directory_symlink(target, link, error);
  else
    fs::create_symlink(target, link, error);
  return !error;
#endif
}

TEST(FileIdentity, NamesTheFileWhateverThePath) {
  TempDir dir;
  fs::create_directory(dir.path() / "sub");
  fixtures::WriteFile(dir / "a.pcs", Bytes{1});
  fixtures::WriteFile(dir / "b.pcs", Bytes{1});
  const auto a = platform::IdentifyFile(dir / "a.pcs");
  ASSERT_TRUE(a);
  EXPECT_EQ(platform::IdentifyFile(dir / "sub/../a.pcs"), a);
  EXPECT_NE(platform::IdentifyFile(dir / "b.pcs"), a);
  EXPECT_EQ(platform::OpenInputFile(dir / "a.pcs")->Identity(), a);
  // Folders too.
  const auto sub = platform::IdentifyFile(dir / "sub");
  ASSERT_TRUE(sub);
  EXPECT_EQ(platform::IdentifyFile(dir / "sub/."), sub);
  EXPECT_NE(sub, a);
  EXPECT_FALSE(platform::IdentifyFile(dir / "missing"));
  EXPECT_FALSE(platform::IdentifyFile(""));
}

TEST(OutputFile, NeverReplacesTheFileToKeep) {
  TempDir dir;
  fixtures::WriteFile(dir / "v.wav", Bytes{'P', 'C', 'C', 'S'});
  const auto archive = platform::OpenInputFile(dir / "v.wav");
  ASSERT_TRUE(archive);
  const std::vector<platform::KeptFile> inputs = {{*archive->Identity(), "the archive"}};
  const auto refused = platform::CreateOutputFile(dir.AsOutputDir(), "v.wav", inputs);
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.Reason(), "it is the archive");
  EXPECT_TRUE(platform::CreateOutputFile(dir.AsOutputDir(), "w.wav", inputs));
  EXPECT_EQ(fixtures::ReadFile(dir / "v.wav"), (Bytes{'P', 'C', 'C', 'S'}));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"v.wav"});
}

TEST(OutputFile, RefusesALinkedSubFolder) {
  TempDir dir;
  fs::create_directory(dir.path() / "out");
  fs::create_directory(dir.path() / "elsewhere");
  if (!MakeLink(dir.path() / "elsewhere", dir.path() / "out" / "sub", true))
    GTEST_SKIP() << "no symbolic link can be made here";
  const auto refused = platform::CreateOutputFile(dir / "out", "sub/x.wav");
  EXPECT_FALSE(refused);
  EXPECT_FALSE(refused.Reason().empty());
  EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
}

// The output folder itself is the user's choice and may be a link.
TEST(OutputFile, FollowsALinkedOutputFolder) {
  TempDir dir;
  fs::create_directory(dir.path() / "elsewhere");
  if (!MakeLink(dir.path() / "elsewhere", dir.path() / "out", true))
    GTEST_SKIP() << "no symbolic link can be made here";
  auto file = platform::CreateOutputFile(dir / "out", "x.wav");
  ASSERT_TRUE(file) << file.Reason();
  ASSERT_TRUE(file->Write("RIFF", 4));
  ASSERT_TRUE(file->Commit());
  EXPECT_EQ(fixtures::ReadFile(dir / "elsewhere/x.wav"), (Bytes{'R', 'I', 'F', 'F'}));
}

// The folder is opened once: moved while it is held, it still receives the
// files, and a link put in its place never does. Windows refuses to move a
// held folder; where it is moved all the same (under Wine), the file is
// refused instead, with the reason, and never goes where the path now leads.
TEST(OutputFile, AHeldFolderKeepsItsFilesWhereverItGoes) {
  TempDir dir;
  fs::create_directory(dir.path() / "out");
  fs::create_directory(dir.path() / "elsewhere");
  const auto folder = platform::OpenOutputFolder(dir / "out");
  std::error_code refused;
  fs::rename(dir.path() / "out", dir.path() / "moved", refused);
  const bool moved = !refused;
  if (moved) MakeLink(dir.path() / "elsewhere", dir.path() / "out", true);
  auto file = folder->CreateFile("x.wav");
#ifdef _WIN32
  if (moved) {
    EXPECT_FALSE(file);
    EXPECT_FALSE(file.Reason().empty());
  } else {
    ASSERT_TRUE(file) << file.Reason();
    ASSERT_TRUE(file->Write("RIFF", 4) && file->Commit());
    EXPECT_EQ(fixtures::ReadFile(dir / "out/x.wav"), (Bytes{'R', 'I', 'F', 'F'}));
  }
#else
  ASSERT_TRUE(moved) << refused.message();
  ASSERT_TRUE(file) << file.Reason();
  ASSERT_TRUE(file->Write("RIFF", 4) && file->Commit());
  EXPECT_EQ(fixtures::ReadFile(dir / "moved/x.wav"), (Bytes{'R', 'I', 'F', 'F'}));
#endif
  EXPECT_TRUE(fs::is_empty(dir.path() / "elsewhere"));
}

// A folder that cannot be opened refuses each file with its reason.
TEST(OutputFile, AFolderThatDidNotOpenRefusesEveryFile) {
  TempDir dir;
  const auto folder = platform::OpenOutputFolder(dir / "missing");
  const auto first = folder->CreateFile("x.wav");
  EXPECT_FALSE(first);
  EXPECT_FALSE(first.Reason().empty());
  fs::create_directory(dir.path() / "missing");
  const auto second = folder->CreateFile("y.wav");
  EXPECT_FALSE(second) << "the folder that did not open stays unopened";
  EXPECT_EQ(second.Reason(), first.Reason());
}

// A link where the file goes is replaced itself, even one whose target is
// missing.
TEST(OutputFile, ReplacesALinkThatLeadsNowhere) {
  TempDir dir;
  if (!MakeLink(dir.path() / "missing.wav", dir.path() / "x.wav", false))
    GTEST_SKIP() << "no symbolic link can be made here";
  auto file = platform::CreateOutputFile(dir.AsOutputDir(), "x.wav");
  ASSERT_TRUE(file) << file.Reason();
  ASSERT_TRUE(file->Write("RIFF", 4));
  const platform::Status committed = file->Commit();
  ASSERT_TRUE(committed) << committed.Reason();
  EXPECT_EQ(fixtures::ReadFile(dir / "x.wav"), (Bytes{'R', 'I', 'F', 'F'}));
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"x.wav"});
}

// A file that replaces another is written under a temporary name, which a
// forced stop removes; a new one has no name at all while it is written
// where the system allows (Linux), and under a temporary name elsewhere.
TEST(OutputFile, AForcedStopLeavesOnlyWhatWasInPlace) {
  TempDir dir;
  fs::create_directory(dir.path() / "sub");
  fixtures::WriteFile(dir / "a.wav", Bytes{'o', 'l', 'd'});
  auto done = platform::CreateOutputFile(dir.AsOutputDir(), "done.wav");
  auto replacing = platform::CreateOutputFile(dir.AsOutputDir(), "a.wav");
  auto fresh = platform::CreateOutputFile(dir.AsOutputDir(), "sub/b.wav");
  ASSERT_TRUE(done && replacing && fresh);
  ASSERT_TRUE(done->Write("x", 1) && done->Commit());
  ASSERT_TRUE(replacing->Write("y", 1) && fresh->Write("z", 1));
  const std::vector<std::string> before = Names(dir.path());
  EXPECT_EQ(std::count_if(before.begin(), before.end(),
                          [](const std::string& name) { return name.starts_with(".a.wav."); }),
            1);
#ifdef __linux__
  if (const int probe = ::open((dir.path() / "sub").c_str(), O_TMPFILE | O_RDWR, 0600);
      probe >= 0) {
    ::close(probe);
    EXPECT_TRUE(fs::is_empty(dir.path() / "sub")) << "a new file has no name until it is in place";
  }
#endif
  platform::RemoveTemporaryFilesNow();
#ifdef _WIN32
  GTEST_SKIP() << "a file deleted while open goes once its handles close, at the process's end";
#endif
  EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"a.wav", "done.wav", "sub"}));
  EXPECT_TRUE(fs::is_empty(dir.path() / "sub"));
  EXPECT_EQ(fixtures::ReadFile(dir / "done.wav"), Bytes{'x'});
  EXPECT_EQ(fixtures::ReadFile(dir / "a.wav"), (Bytes{'o', 'l', 'd'}));
}

}  // namespace
