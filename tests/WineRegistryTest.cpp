#include <gtest/gtest.h>

#include "vcl/wine/WineRegistryFormat.h"

namespace {

std::vector<std::uint8_t> Utf16(std::u16string_view text) {
  std::vector<std::uint8_t> data;
  for (char16_t c : text) {
    data.push_back(static_cast<std::uint8_t>(c));
    data.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  data.push_back(0);
  data.push_back(0);
  return data;
}

TEST(WineHive, ReadsEveryValueForm) {
  const auto hive = vcl::WineHive::Parse(
      "WINE REGISTRY Version 2\n"
      ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n"
      "\n"
      "#arch=win32\n"
      "\n"
      "[Software\\\\Marumado\\\\Yumemidori] 1797731406\n"
      "#time=1d9a1b2c3d4e5f6\n"
      "\"Plain\"=\"C:\\\\Games\\\\\\x30b2\\x30fc\\x30e0\"\n"
      "\"Quote\"=\"a\\\"b\\tc\\nd\\0e\\101\"\n"
      "\"Expand\"=str(2):\"%ProgramFiles%\\\\Yume\"\n"
      "\"Multi\"=str(7):\"a\\0b\\0\"\n"
      "\"Count\"=dword:0000000a\n"
      "\"Blob\"=hex:01,02,\\\n"
      "  03,ff\n"
      "\"Typed\"=hex(1):41,00,00,00\n"
      "\"Smile\"=\"\\xd83d\\xde00\"\n"
      "\"Raw\"=\"日本\"\n"
      "@=\"default\"\n"
      "\"Broken\"=what\n"
      "\n"
      "[Software\\\\Other] 1797731406\r\n"
      "#class=\"x\"\r\n"
      "\"A\"=\"b\"\r\n");
  ASSERT_TRUE(hive);
  ASSERT_EQ(hive->Keys().size(), 2u);
  const vcl::WineKey* key = hive->FindKey("SOFTWARE\\marumado\\Yumemidori\\");
  ASSERT_TRUE(key);
  struct Expected {
    const char* Name;
    std::uint32_t Type;
    std::vector<std::uint8_t> Data;
  };
  for (const Expected& e :
       std::vector<Expected>{{"plain", 1, Utf16(u"C:\\Games\\ゲーム")},
                             {"Quote", 1, Utf16(std::u16string(u"a\"b\tc\nd\0eA", 10))},
                             {"Expand", 2, Utf16(u"%ProgramFiles%\\Yume")},
                             {"Multi", 7, Utf16(std::u16string(u"a\0b\0", 4))},
                             {"Count", 4, {0x0a, 0, 0, 0}},
                             {"Blob", 3, {1, 2, 3, 0xff}},
                             {"Typed", 1, {0x41, 0, 0, 0}},
                             {"Smile", 1, Utf16(u"\U0001F600")},
                             {"Raw", 1, Utf16(u"日本")},
                             {"", 1, Utf16(u"default")}}) {
    const vcl::WineValue* value = key->FindValue(e.Name);
    ASSERT_TRUE(value) << e.Name;
    EXPECT_EQ(value->Type, e.Type) << e.Name;
    EXPECT_EQ(value->Data, e.Data) << e.Name;
  }
  EXPECT_FALSE(key->FindValue("Broken"));
  EXPECT_TRUE(hive->FindKey("Software\\Other")->FindValue("a"));
  EXPECT_FALSE(hive->FindKey("Software\\Marumado"));
}

// Found by fuzzing: a key stored with a trailing backslash is found by its
// own name, with or without that backslash.
TEST(WineHive, KeyNamesMatchWhateverTheirTrailingBackslashes) {
  const auto hive = vcl::WineHive::Parse("WINE REGISTRY Version 2\n[A\\\\] 1\n\"x\"=\"y\"\n");
  ASSERT_TRUE(hive);
  ASSERT_EQ(hive->Keys().size(), 1u);
  EXPECT_EQ(hive->Keys()[0].Path, "A\\");
  EXPECT_TRUE(hive->FindKey("A\\"));
  EXPECT_TRUE(hive->FindKey("a"));
}

TEST(WineHive, RefusesWhatIsNoHive) {
  EXPECT_FALSE(vcl::WineHive::Parse(""));
  EXPECT_FALSE(vcl::WineHive::Parse("REGEDIT4\n[HKEY_CURRENT_USER\\Software]\n"));
  EXPECT_FALSE(vcl::WineHive::Parse("WINE REGISTRY Version 1\n"));
}

}  // namespace
