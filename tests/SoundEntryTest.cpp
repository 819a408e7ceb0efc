#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/mman.h>
#endif

#include <filesystem>

#include "TestSupport.h"
#include "engine/archive/SoundLayout.h"
#include "engine/extract/EntryConversion.h"
#include "messages/FaultText.h"

namespace {

using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::EntryRecord;
using testing_support::ExpectedWave;
using testing_support::RecordingHost;
using testing_support::TempDir;

class EntryConversion : public testing::Test {
 protected:
  testing_support::EntryResult Convert(const std::string& name, const Bytes& block) {
    return testing_support::ConvertEntry(host, block, EntryRecord(name, block.size()));
  }

  TempDir out;
  RecordingHost host{"unused.pcs", out.AsOutputDir()};
};

TEST_F(EntryConversion, WritesHeaderAndSamplesExactly) {
  // The worked example's codes: 07 0F 7F 80.
  const Bytes samples = {0x0D, 0x00, 0x0F, 0x00, 0xF5, 0xFF, 0xF9, 0xFF,
                         0xC5, 0xFF, 0x35, 0x00, 0x45, 0x00, 0x36, 0x00};
  EXPECT_EQ(Convert("a001", SoundEntryBlock({0x07, 0x0F, 0x7F, 0x80})),
            testing_support::EntryResult::Written);
  EXPECT_EQ(Convert("one", SoundEntryBlock({0x07})), testing_support::EntryResult::Written);
  EXPECT_EQ(Convert("none", SoundEntryBlock({})), testing_support::EntryResult::Written);
  auto files = out.Files();
  EXPECT_EQ(files["a001.wav"], ExpectedWave(samples));
  EXPECT_EQ(files["one.wav"].size(), 48u);
  EXPECT_EQ(files["one.wav"], ExpectedWave({0x0D, 0x00, 0x0F, 0x00}));
  EXPECT_EQ(files["none.wav"].size(), 44u);
  EXPECT_EQ(files["none.wav"], ExpectedWave({}));
  EXPECT_EQ(files["none.wav"][4], 36) << "RIFF size of an empty entry";
  EXPECT_TRUE(host.Notices.empty());
}

TEST_F(EntryConversion, CopiesTheFormatFieldsVerbatim) {
  const fixtures::SoundFormat odd{2, 0xDEADBEEF, 7, 0xFFFF, 4};
  const Bytes codes = {0x07, 0x0F, 0x7F, 0x80};
  Convert("odd", SoundEntryBlock(codes, odd, 0xFF));  // offsets 4..45 all 0xFF
  Convert("plain", SoundEntryBlock(codes));
  auto files = out.Files();
  EXPECT_EQ(files["odd.wav"][20], 1) << "the format tag is PCM whatever the entry holds";
  EXPECT_EQ(Bytes(files["odd.wav"].begin() + 44, files["odd.wav"].end()),
            Bytes(files["plain.wav"].begin() + 44, files["plain.wav"].end()));
  const Bytes expected = ExpectedWave(Bytes(16), odd);
  EXPECT_EQ(Bytes(files["odd.wav"].begin(), files["odd.wav"].begin() + 44),
            Bytes(expected.begin(), expected.begin() + 44));
}

TEST_F(EntryConversion, WritesIntoExistingSubFoldersOnly) {
  std::filesystem::create_directory(out.path() / "d.1");
  EXPECT_EQ(Convert("d.1\\a001", SoundEntryBlock({0x07})), testing_support::EntryResult::Written);
  EXPECT_TRUE(out.Files().count("d.1/a001.wav"));
  EXPECT_EQ(Convert("missing\\a001", SoundEntryBlock({0x07})), testing_support::EntryResult::Fatal);
  EXPECT_EQ(host.Notices,
            std::vector<std::string>{messages::kOpenError + std::string("missing\\a001")});
}

TEST_F(EntryConversion, ReplacesAnEarlierFileButNeverAReadOnlyOne) {
  fixtures::WriteFile(out / "a.wav", Bytes{'o', 'l', 'd'});
  EXPECT_EQ(Convert("a", SoundEntryBlock({0x07})), testing_support::EntryResult::Written);
  EXPECT_EQ(out.Files()["a.wav"], ExpectedWave({0x0D, 0x00, 0x0F, 0x00}));

  fixtures::WriteFile(out / "ro.wav", Bytes{'o', 'l', 'd'});
  std::filesystem::permissions(fixtures::PathFromUtf8(out / "ro.wav"),
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  EXPECT_EQ(Convert("ro.x", SoundEntryBlock({0x07})), testing_support::EntryResult::Fatal);
  EXPECT_EQ(host.Notices, std::vector<std::string>{messages::kOpenError + std::string("ro.x")});
  EXPECT_EQ(out.Files()["ro.wav"], (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(out.Files().size(), 2u) << "no temporary file is left";

  std::filesystem::create_directory(out.path() / "dir.wav");
  EXPECT_EQ(Convert("dir", SoundEntryBlock({0x07})), testing_support::EntryResult::Fatal);
}

TEST_F(EntryConversion, PassesOverEntriesThatCannotHoldAWave) {
  Bytes tiny = {'A', 'C', 'C', 'S', 1, 2, 3};
  EXPECT_EQ(Convert("tiny", tiny), testing_support::EntryResult::PassedOver);
  Bytes almost = SoundEntryBlock({});
  almost.pop_back();  // 59 bytes
  EXPECT_EQ(Convert("almost", almost), testing_support::EntryResult::PassedOver);
  EXPECT_EQ(host.Notices,
            (std::vector<std::string>{messages::kBrokenEntry + std::string("tiny"),
                                      messages::kBrokenEntry + std::string("almost")}));
  EXPECT_TRUE(out.Files().empty());
}

#ifndef _WIN32
TEST_F(EntryConversion, PassesOverASoundTooLargeForTheRiffSizes) {
  // 4 × codes + 36 must fit 32 bits. The block is a sparse mapping: only its
  // header page is ever touched.
  const std::size_t huge = 60 + engine::kMaxCodeBytes + 1;
  void* map = ::mmap(nullptr, huge, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  const Bytes header = SoundEntryBlock({});
  std::copy(header.begin(), header.end(), static_cast<std::uint8_t*>(map));
  EXPECT_EQ(testing_support::ConvertEntry(host, {static_cast<const std::uint8_t*>(map), huge},
                                          EntryRecord("huge", huge)),
            testing_support::EntryResult::PassedOver);
  ::munmap(map, huge);
  EXPECT_EQ(host.Notices, std::vector<std::string>{messages::kEntryTooLarge + std::string("huge")});
  EXPECT_TRUE(out.Files().empty());
}

#endif

TEST_F(EntryConversion, ShowsAnInvalidNameReadably) {
  EXPECT_EQ(Convert("a\x80\x81", SoundEntryBlock({0x07})), testing_support::EntryResult::Fatal);
  EXPECT_EQ(host.Notices,
            std::vector<std::string>{messages::kOpenError + std::string("a\\x80\\x81")});
  EXPECT_TRUE(out.Files().empty());
}

}  // namespace
