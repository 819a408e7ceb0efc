#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/archive/EntryName.h"
#include "engine/extract/OutputName.h"
#include "platform/TextCodec.h"

namespace {

struct NameCase {
  const char* cp932;                // the stored name bytes
  std::optional<std::string> path;  // relative output path, or refused
};

// Test names show the stored name, escaped.
void PrintTo(const NameCase& c, std::ostream* os) {
  *os << '"';
  for (const char* p = c.cp932; *p; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      *os << *p;
    } else {
      static const char hex[] = "0123456789ABCDEF";
      *os << "\\x" << hex[b >> 4] << hex[b & 15];
    }
  }
  *os << '"';
}

class OutputPath : public testing::TestWithParam<NameCase> {};

TEST_P(OutputPath, MapsTheEntryName) {
  const NameCase& c = GetParam();
  EXPECT_EQ(engine::OutputRelativePath(c.cp932), c.path) << "name: " << c.cp932;
}

INSTANTIATE_TEST_SUITE_P(
    ExtensionRule, OutputPath,
    testing::Values(NameCase{"a001", "a001.wav"}, NameCase{"a.b.c", "a.b.wav"},
                    NameCase{"a001.", "a001.wav"}, NameCase{".x", ".wav"}, NameCase{"", ".wav"},
                    NameCase{"a..b", "a..wav"}, NameCase{"d.1\\a001", "d.1/a001.wav"},
                    NameCase{"d\\e\\f.snd", "d/e/f.wav"},
                    // Only a backslash or colon ends the extension scan, as on Windows.
                    NameCase{"d.1/a001", "d.wav"}, NameCase{"a/../b", "a/..wav"},
                    // 表 is 0x95 0x5C: its second byte is no backslash.
                    NameCase{"a.\x95\x5c", "a.wav"}, NameCase{"\x95\x5c.x", "表.wav"},
                    NameCase{"x\x95\x5c", "x表.wav"},
                    // Microsoft's code page 932, not JIS: tilde-like, NEC and IBM rows.
                    NameCase{"\x81\x60", "～.wav"}, NameCase{"\x87\x40", "①.wav"},
                    NameCase{"\xfa\x40", "ⅰ.wav"}, NameCase{"\xb1\xb2", "ｱｲ.wav"},
                    NameCase{"\x90\xba_02.snd", "声_02.wav"}));

INSTANTIATE_TEST_SUITE_P(
    RefusedNames, OutputPath,
    testing::Values(NameCase{"..\\a", std::nullopt}, NameCase{"a\\..\\..\\b", std::nullopt},
                    NameCase{"\\abs", std::nullopt}, NameCase{"\\\\server\\share\\x", std::nullopt},
                    NameCase{"C:x", std::nullopt}, NameCase{"C:\\x", std::nullopt},
                    NameCase{"a:b", std::nullopt}, NameCase{"/etc/x", std::nullopt},
                    NameCase{"a//b", std::nullopt}, NameCase{"a/../../b.x", std::nullopt},
                    NameCase{"\\", std::nullopt},
                    // Not code page 932: a lone lead byte, bytes it does not use.
                    NameCase{"a\x81", std::nullopt}, NameCase{"\x80", std::nullopt},
                    NameCase{"x\xff", std::nullopt},
                    // Control characters, which Windows refuses in file names.
                    NameCase{"a\tb", std::nullopt}, NameCase{"a\nb", std::nullopt},
                    NameCase{"\x1b[31m", std::nullopt}, NameCase{"\x01", std::nullopt},
                    NameCase{"d\x1f\\x", std::nullopt}));

TEST(OutputName, WaveFileNameWorksOnTheStoredBytes) {
  EXPECT_EQ(engine::WaveFileName("a.\x95\x5c"), "a.wav");
  // A colon ends the scan as a backslash does: the full stop before it is
  // no extension's.
  EXPECT_EQ(engine::WaveFileName("a.b:c"), "a.b:c.wav");
  EXPECT_EQ(engine::WaveFileName("a:b.c"), "a:b.wav");
  // A run of lead bytes: 0x81 0x81 0x5C is one character and a backslash.
  EXPECT_EQ(engine::WaveFileName("x.\x81\x81\x5c"), "x.\x81\x81\x5c.wav");
  EXPECT_EQ(engine::WaveFileName("x.\x81\x81\x81\x5c"), "x.wav");
}

TEST(OutputName, ReadableNameEscapesWhatIsNotText) {
  EXPECT_EQ(engine::ReadableName("\x90\xba_02"), "声_02");
  EXPECT_EQ(engine::ReadableName("a\x80"
                                 "b"),
            "a\\x80b");
  EXPECT_EQ(engine::ReadableName("a\nb"), "a\\x0Ab");
  EXPECT_EQ(engine::ReadableName("\x95\x5c\x81"), "表\\x81");
  EXPECT_EQ(engine::ReadableName("\xb1\xff"), "ｱ\\xFF");
}

// The one UTF-8 decoder: a character and the bytes it takes, or nothing and
// one byte, for every kind of sequence that is not valid UTF-8.
TEST(TextCodec, DecodesUtf8OneCharacterAtATime) {
  struct Case {
    const char* bytes;
    std::optional<char32_t> character;
    std::size_t taken;
  };
  for (const Case& c : std::vector<Case>{
           {"a", U'a', 1},
           {"\xC2\xA9", U'\u00A9', 2},
           {"\xE3\x81\xB2", U'ひ', 3},
           {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
           {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
           {"\x80", std::nullopt, 1},              // a stray continuation byte
           {"\xC0\x80", std::nullopt, 1},          // overlong
           {"\xE0\x80\x80", std::nullopt, 1},      // overlong
           {"\xED\xA0\x80", std::nullopt, 1},      // a surrogate
           {"\xF4\x90\x80\x80", std::nullopt, 1},  // past U+10FFFF
           {"\xF8\x88\x80\x80", std::nullopt, 1},
           {"\xE3\x81", std::nullopt, 1},  // cut short
           {"\xE3\x81x", std::nullopt, 1},
       }) {
    std::size_t pos = 0;
    EXPECT_EQ(platform::NextUtf8(c.bytes, pos), c.character) << c.bytes;
    EXPECT_EQ(pos, c.taken) << c.bytes;
  }
}

TEST(TextCodec, RoundTripsMicrosoftCodePage932) {
  const std::string cp932 = "\\~\x81\x60\x87\x40\xfa\x40\x95\x5c";
  const auto utf8 = platform::Cp932ToUtf8(cp932);
  ASSERT_TRUE(utf8);
  EXPECT_EQ(*utf8, "\\~～①ⅰ表");
  // NEC's copy of the IBM row decodes too; encoding prefers the IBM row.
  EXPECT_EQ(platform::Cp932ToUtf8("\xed\x40"), "纊");
  EXPECT_EQ(platform::Utf8ToCp932("纊"), "\xfa\x5c");
  EXPECT_EQ(platform::Utf8ToCp932(*utf8), cp932);
  EXPECT_FALSE(platform::Utf8ToCp932("\xf0\x9f\x98\x80"));  // no code page 932 form
}

}  // namespace
