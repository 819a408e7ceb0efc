// The folder listing behind wav2pcs's folder arguments, on both systems.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/FolderListing.h"

namespace {

using testing_support::TempDir;

TEST(FolderListing, ListsEveryFileBelowWithSlashesSorted) {
  TempDir dir;
  // The last folder stays empty and must not appear in the result, which holds files only.
  for (const char* folder : {"d.1", "d.1/深い", "空"}) {
    std::filesystem::create_directories(fixtures::PathFromUtf8(dir / folder));
  }
  for (const char* file : {"b.WAV", "a001.wav", "d.1/a001.wav", "d.1/深い/声.wav", "d.1/x.txt"}) {
    fixtures::WriteFile(dir / file, {1});
  }
  EXPECT_TRUE(platform::IsFolder(TempDir::Utf8(dir.path())));
  EXPECT_TRUE(platform::IsFolder(dir / "d.1/深い"));
  EXPECT_FALSE(platform::IsFolder(dir / "a001.wav"));
  EXPECT_FALSE(platform::IsFolder(dir / "missing"));
  // The trailing slash must not double up or show in the names, which are relative to the folder.
  const auto files = platform::ListFilesBelow(TempDir::Utf8(dir.path()) + "/");
  ASSERT_TRUE(files);
  // 深い sorts after "x.txt" because its UTF-8 bytes are greater than any ASCII byte.
  EXPECT_EQ(*files, (std::vector<std::string>{"a001.wav", "b.WAV", "d.1/a001.wav", "d.1/x.txt",
                                              "d.1/深い/声.wav"}));
  // A missing folder gives no list at all, unlike an empty one.
  EXPECT_FALSE(platform::ListFilesBelow(dir / "missing"));
}

}  // namespace
