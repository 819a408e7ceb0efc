// Every notice is its fixed text, then its subject; the texts are the
// program's own, byte for byte.
#include <gtest/gtest.h>

#include "engine/base/Messages.h"

namespace {

using engine::FaultCode;

TEST(Messages, EachNoticeIsItsFixedTextThenItsSubject) {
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
    EXPECT_EQ(engine::NoticeText({code, "/in/voice.pcs", "the reason"}), text + "/in/voice.pcs");
  }
  EXPECT_EQ(engine::NoticeText({FaultCode::NoMemory, {}, {}}), "メモリ確保できません！");
}

TEST(Messages, AnEntryIsNamedReadably) {
  EXPECT_EQ(engine::NoticeText(engine::EntryFault(FaultCode::BrokenEntry, "\x95\x5c\x80")),
            "データが壊れています！\n表\\x80");
}

TEST(Messages, TheEndOfARun) {
  EXPECT_STREQ(engine::messages::kStopped, "変換中止しました。");
  EXPECT_STREQ(engine::messages::kFinished, "変換終了しました。");
}

}  // namespace
