#include <gtest/gtest.h>

#include <string>

#include "tools/fixtures/ArchiveBuilder.h"
#include "vcl/IconImage.h"

namespace {

// MAINICON.ico, which the Windows resource compiler takes, is made from
// MAINICON.txt by tools/make_icon; the two must not drift apart.
TEST(Icon, TheWindowsIconIsTheTextIcon) {
  const fixtures::Bytes text = fixtures::ReadFile(SOURCE_DIR "/MAINICON.txt");
  const vcl::IconImage icon = vcl::ParseIconText(std::string(text.begin(), text.end()));
  EXPECT_EQ(icon.Width, 32);
  EXPECT_EQ(icon.Height, 32);
  EXPECT_EQ(vcl::EncodeIco(icon), fixtures::ReadFile(SOURCE_DIR "/MAINICON.ico"))
      << "run: build/default/tools/make_icon MAINICON.txt MAINICON.ico";
}

}  // namespace
