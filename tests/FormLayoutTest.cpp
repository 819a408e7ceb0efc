#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/FormLayout.h"
#include "vcl/SysUtils.h"

namespace {

using Kind = vcl::LayoutValue::Kind;

TEST(FormLayout, ReadsObjectsAndEveryValueForm) {
  const vcl::LayoutObject form = vcl::ParseLayout(
      "object Form1: TForm1\n"
      "  Left = -12\n"
      "  BorderIcons = [biSystemMenu, biMinimize]\n"
      "  Font.Style = []\n"
      "  BorderStyle = bsSingle\n"
      "  Caption = 'it''s '#12354'x'#65\n"
      "\n"
      "  object StartButton: TButton\n"
      "    OnClick = StartButtonClick\n"
      "  end\n"
      "end\n");
  EXPECT_EQ(form.name, "Form1");
  EXPECT_EQ(form.className, "TForm1");
  ASSERT_EQ(form.properties.size(), 5u);
  struct Expected {
    const char* name;
    Kind kind;
    long long integer;
    std::string text;
    std::vector<std::string> items;
  };
  const std::vector<Expected> expected = {
      {"Left", Kind::Integer, -12, "", {}},
      {"BorderIcons", Kind::Set, 0, "", {"biSystemMenu", "biMinimize"}},
      {"Font.Style", Kind::Set, 0, "", {}},
      {"BorderStyle", Kind::Identifier, 0, "bsSingle", {}},
      {"Caption", Kind::String, 0, "it's あxA", {}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [name, value] = form.properties[i];
    EXPECT_EQ(name, expected[i].name);
    EXPECT_EQ(value.kind, expected[i].kind) << name;
    EXPECT_EQ(value.integer, expected[i].integer) << name;
    EXPECT_EQ(value.text, expected[i].text) << name;
    EXPECT_EQ(value.items, expected[i].items) << name;
  }
  ASSERT_EQ(form.children.size(), 1u);
  EXPECT_EQ(form.children[0].name, "StartButton");
  EXPECT_EQ(form.children[0].properties.at(0).second.text, "StartButtonClick");
}

TEST(FormLayout, NamesTheLineOfTheFirstError) {
  for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
           {"form Form1: TForm1\nend\n", "line 1: 'object' expected"},
           {"object Form1: TForm1\n  Left = 1\n", "line 2: 'end' expected"},
           {"object Form1: TForm1\n\n  Caption = 'open\nend\n", "line 3: unterminated string"},
           {"object Form1: TForm1\n  Left = 12px\nend\n", "line 2: bad number"},
           {"object Form1: TForm1\nend\nend\n", "line 3: text after the last 'end'"}}) {
    try {
      vcl::ParseLayout(text);
      ADD_FAILURE() << "no error for: " << text;
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(e.Message(), "form layout, " + message);
    }
  }
}

}  // namespace
