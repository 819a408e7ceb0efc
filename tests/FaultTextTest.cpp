// Every fault becomes its text in one place: the notices are the program's
// own, byte for byte; wav2pcs's explanations name the file, the entry and
// what was found against what was needed.
#include <gtest/gtest.h>

#include "messages/FaultText.h"

namespace {

using engine::EntryRef;
using engine::Fault;
using engine::FaultCode;

// The same code is tried with a file and with an entry: the fixed text stays, and the subject
// after its line break changes from the path to the entry's name.
TEST(FaultText, EachNoticeIsItsFixedTextThenItsSubject) {
  const std::pair<FaultCode, std::string> texts[] = {
      {FaultCode::OpenError, "ファイルオープンエラー！\n"},
      {FaultCode::NotConvertible, "このファイルは変換できません！\n"},
      {FaultCode::ReadError, "ファイル読み込みエラー！\n"},
      {FaultCode::BrokenArchive, "ファイルが壊れています！\n"},
      {FaultCode::BrokenEntry, "データが壊れています！\n"},
      {FaultCode::EntryTooLarge, "データが大きすぎます！\n"},
      {FaultCode::WriteError, "ファイル書き込みエラー！\n"},
  };
  for (const auto& [code, text] : texts) {
    // The reason is passed in but must not show up in the notice, which is compared whole.
    const Fault fault = engine::FileFault(code, "/in/voice.pcs", "the reason");
    EXPECT_TRUE(messages::IsNotice(fault));
    EXPECT_TRUE(messages::NoticeNamesItsFile(fault));
    EXPECT_EQ(messages::NoticeText(fault), text + "/in/voice.pcs");
    // The index 3 is left out of the notice too; only the name follows the text.
    const Fault aboutEntry = engine::EntryFault(code, {3, "a001"});
    EXPECT_FALSE(messages::NoticeNamesItsFile(aboutEntry));
    EXPECT_EQ(messages::NoticeText(aboutEntry), text + "a001");
  }
  // Running out of memory concerns no file or entry, so this text has neither a line break nor a
  // subject.
  EXPECT_EQ(messages::NoticeText(engine::NoMemoryFault()), "メモリ確保できません！");
  EXPECT_FALSE(messages::NoticeNamesItsFile(engine::NoMemoryFault()));
}

// The name is stored as Shift-JIS bytes: 0x95 0x5C is the single character 表, and 0x80, which
// begins no character, is shown as the escape \x80. Taking 0x5C for a backslash would garble the
// name.
TEST(FaultText, AnEntryIsNamedReadably) {
  EXPECT_EQ(messages::NoticeText(engine::EntryFault(FaultCode::BrokenEntry, {0, "\x95\x5c\x80"})),
            "データが壊れています！\n表\\x80");
}

TEST(FaultText, TheEndOfARun) {
  EXPECT_STREQ(messages::kStopped, "変換中止しました。");
  EXPECT_STREQ(messages::kFinished, "変換終了しました。");
}

// FileFault sets the file alone. The entry is added afterwards because most of the explanations
// below name both.
Fault With(FaultCode code, const char* file, std::optional<EntryRef> entry = std::nullopt) {
  Fault fault = engine::FileFault(code, file);
  fault.Entry = std::move(entry);
  return fault;
}

TEST(FaultText, ReplacementProblemsSayWhatWasFoundAndWhatWasNeeded) {
  engine::WaveFormat mono22k;
  mono22k.FormatTag = 1;
  mono22k.Pcm = true;
  mono22k.Channels = 1;
  mono22k.SampleRate = 22050;
  mono22k.BitsPerSample = 16;
  // Copied first, then each field that differs is changed, so no field is left unset. Tag 3 with
  // 32 bits is what the text calls 32-bit floating point.
  engine::WaveFormat float48k = mono22k;
  float48k.FormatTag = 3;
  float48k.Pcm = false;
  float48k.Channels = 2;
  float48k.SampleRate = 48000;
  float48k.BitsPerSample = 32;

  Fault wrong = With(FaultCode::WrongFormat, "take.wav", EntryRef{7, "voice\\a007"});
  wrong.FoundFormat = float48k;
  wrong.NeededFormat = mono22k;
  // Three candidates show how the list is joined: a comma between the first two, "and" before the
  // last.
  Fault several = With(FaultCode::MatchesSeveral, "a.b.wav");
  several.Name = "a.b.wav";
  several.Others = {{1, "a.b.c"}, {2, "a.b.d"}, {5, "a.b.e"}};
  // Found and Needed depend on the code. Here they are the index asked for, 9, and the number of
  // entries held, 4; for TooLong they are lengths in samples.
  Fault noEntry = With(FaultCode::NoSuchEntry, "x.wav");
  noEntry.Found = 9;
  noEntry.Needed = 4;
  // 22,050 Hz mono: 44,101 samples and 44,100 both print as 2.000 s.
  Fault tooLongAlike = With(FaultCode::TooLong, "long.wav", EntryRef{0, "a"});
  tooLongAlike.Found = 44101;
  tooLongAlike.Needed = 44100;
  tooLongAlike.NeededFormat = mono22k;
  // Only the length differs from the fault above: 66150 / 22050 = 3.000 s against 44100 / 22050 =
  // 2.000 s. The seconds already differ, so the text leaves out the sample counts that 44101
  // against 44100 needs.
  Fault tooLong = tooLongAlike;
  tooLong.Found = 66150;
  Fault shares = With(FaultCode::SharesBytes, "s.wav", EntryRef{2, "s"});
  shares.Others = {{1, "t"}};
  // The output and the replacement are one file under two names here, so the text gives both. In
  // the next fault the names are equal, and the text says it once.
  Fault output = With(FaultCode::OutputIsInput, "new.pcs", EntryRef{0, "a"});
  output.OtherFile = "take.wav";
  Fault outputAsNamed = With(FaultCode::OutputIsInput, "take.wav", EntryRef{0, "a"});
  outputAsNamed.OtherFile = "take.wav";

  const std::pair<Fault, std::string> table[] = {
      {wrong,
       "'take.wav' is 32-bit floating point, 48000 Hz, stereo; entry 7 'voice\\a007' needs "
       "16-bit PCM, 22050 Hz, mono."},
      {several,
       "'a.b.wav' matches more than one entry: 1 'a.b.c', 2 'a.b.d' and 5 'a.b.e' all become "
       "'a.b.wav'; give the one meant as INDEX=FILE"},
      {noEntry, "'x.wav': the archive has no entry 9 (it holds 4)"},
      {tooLong,
       "'long.wav' lasts 3.000 s, longer than entry 0 'a' (2.000 s); give --resize to let the "
       "entry's length change"},
      {tooLongAlike,
       "'long.wav' lasts 2.000 s, 44101 samples, longer than entry 0 'a' (2.000 s, 44100 "
       "samples); give --resize to let the entry's length change"},
      {shares,
       "entry 2 's' shares its bytes with entry 1 't'; give --resize to write 's.wav' as a block "
       "of its own"},
      {output,
       "the output 'new.pcs' is 'take.wav', the replacement for entry 0 'a', so give another "
       "name"},
      {outputAsNamed,
       "the output 'take.wav' is the replacement for entry 0 'a', so give another name"},
  };
  // These codes are no notices: their text comes from ProblemText, and IsNotice tells a caller
  // which of the two functions to use.
  for (const auto& [fault, text] : table) {
    EXPECT_FALSE(messages::IsNotice(fault));
    EXPECT_EQ(messages::ProblemText(fault), text);
  }
}

}  // namespace
