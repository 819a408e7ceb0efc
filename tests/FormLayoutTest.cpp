/*
 * Checks the form layout text in two stages. ParseLayout turns the text into a tree of objects
 * with typed values, or throws an exception that names the line; ReadLayout then gives such a tree
 * to a live form, creating its controls and linking them to published fields and handlers. The
 * second stage runs on a scripted back end that records what each control was given, so it has to
 * be installed before a form is built.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptedBackend.h"
#include "vcl/FormLayout.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

namespace {

using vcl::LayoutValueKind;

// In the caption a doubled quote stands for one, and # with a number is a character by its code:
// 12354 is あ and 65 is A. Quoted and numbered pieces that touch form one string.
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
  EXPECT_EQ(form.Name, "Form1");
  EXPECT_EQ(form.ClassName, "TForm1");
  // The button's OnClick is not among the five, since a nested object keeps its properties to
  // itself.
  ASSERT_EQ(form.Properties.size(), 5u);
  struct Expected {
    const char* Name;
    LayoutValueKind Kind;
    long long Integer;
    std::string Text;
    std::vector<std::string> Items;
  };
  // Fields that a kind does not use are listed as 0 or empty and compared too, so a value may not
  // leave traces in them.
  const std::vector<Expected> expected = {
      {"Left", LayoutValueKind::Integer, -12, "", {}},
      {"BorderIcons", LayoutValueKind::Set, 0, "", {"biSystemMenu", "biMinimize"}},
      {"Font.Style", LayoutValueKind::Set, 0, "", {}},
      {"BorderStyle", LayoutValueKind::Identifier, 0, "bsSingle", {}},
      {"Caption", LayoutValueKind::String, 0, "it's あxA", {}}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& [name, value] = form.Properties[i];
    EXPECT_EQ(name, expected[i].Name);
    EXPECT_EQ(value.Kind, expected[i].Kind) << name;
    EXPECT_EQ(value.Integer, expected[i].Integer) << name;
    EXPECT_EQ(value.Text, expected[i].Text) << name;
    EXPECT_EQ(value.Items, expected[i].Items) << name;
  }
  ASSERT_EQ(form.Children.size(), 1u);
  EXPECT_EQ(form.Children[0].Name, "StartButton");
  EXPECT_EQ(form.Children[0].Properties.at(0).second.Text, "StartButtonClick");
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

// A form built from `layout`, on the scripted back end, with the field Go
// and the handler GoClick published.
class LayoutForm : public vcl::TForm {
 public:
  // The names are published before the layout is read, because reading looks them up and throws on
  // a handler it does not find. Go is already null at this point: member initializers run before
  // the constructor's body.
  explicit LayoutForm(std::string_view layout) : TForm(nullptr) {
    Publish("Go", Go);
    PublishHandler("GoClick", [this](vcl::TObject*) { ++Clicks; });
    ReadLayout(layout);
  }
  vcl::TButton* Go = nullptr;
  int Clicks = 0;
};

class ReadLayout : public testing::Test {
 protected:
  void SetUp() override {
    auto scripted = std::make_unique<testing_support::ScriptedBackend>();
    // The pointer is taken before the move, which hands ownership to vcl. It only observes, and is
    // not to be used after TearDown.
    backend = scripted.get();
    vcl::InstallBackend(std::move(scripted));
  }
  void TearDown() override { vcl::InstallBackend(nullptr); }

  testing_support::ScriptedBackend* backend = nullptr;
};

TEST_F(ReadLayout, GivesEachPropertyToItsObjectAndOnlyButtonsTheFocus) {
  // The label and the bar claim TabOrder 0 just as Go does, to show that their claims do not
  // count. Go comes last in the text but first in the tab order, so the two orders cannot be
  // confused.
  LayoutForm form(
      "object F: TForm\n"
      "  Caption = 'form'\n"
      "  ClientWidth = 200\n"
      "  Font.Name = 'face'\n"
      "  Font.Height = -12\n"
      "  object Note: TLabel\n"
      "    Caption = 'note'\n"
      "    TabOrder = 0\n"
      "    Font.Height = -16\n"
      "    ParentFont = False\n"
      "  end\n"
      "  object Bar: TProgressBar\n"
      "    Max = 7\n"
      "    Position = 9\n"
      "    TabOrder = 0\n"
      "  end\n"
      "  object Other: TButton\n"
      "    TabOrder = 1\n"
      "    Font.Height = -20\n"
      "  end\n"
      "  object Go: TButton\n"
      "    Left = 5\n"
      "    Enabled = False\n"
      "    TabOrder = 0\n"
      "    OnClick = GoClick\n"
      "  end\n"
      "end\n");
  const auto& peer = *backend->Forms.at(0);
  EXPECT_EQ(peer.Caption, "form");
  EXPECT_EQ(peer.Style.ClientWidth, 200);
  ASSERT_EQ(peer.Controls.size(), 4u);
  const auto& note = *peer.Controls[0];
  const auto& bar = *peer.Controls[1];
  const auto& other = *peer.Controls[2];
  const auto& go = *peer.Controls[3];
  // Only ParentFont = False makes a control's Font.* its own.
  EXPECT_EQ(note.Font.Name, "face");
  // The label set only its height, so it keeps the form's face. Other asked for -20 without
  // ParentFont = False and stays at the form's -12.
  EXPECT_EQ(note.Font.Height, -16);
  EXPECT_EQ(other.Font.Height, -12);
  // A progress bar keeps its position within its range.
  EXPECT_EQ(bar.Max, 7);
  EXPECT_EQ(bar.Position, 7);
  EXPECT_EQ(go.Left, 5);
  EXPECT_FALSE(go.Enabled);
  ASSERT_NE(form.Go, nullptr);
  // The published field has to point to the very control that the layout created under its name,
  // not to a second one.
  EXPECT_EQ(&form.Go->Peer(), &go);
  // Calls the handler directly, so the button being disabled does not matter here.
  form.Go->OnClick(form.Go);
  EXPECT_EQ(form.Clicks, 1);
  // The buttons by their TabOrder; the label and the bar take no focus.
  EXPECT_EQ(peer.TabOrder, (std::vector<vcl::ControlPeer*>{&form.Go->Peer(), peer.Controls[2]}));
}

// These layouts parse without error and fail only when applied, so the messages carry no line
// number. GoClick is published, yet a label cannot take it; the field Go exists, but as a button,
// so a label of that name is refused.
TEST_F(ReadLayout, RefusesWhatItCannotGiveToTheObject) {
  const auto inForm = [](const std::string& lines) {
    return "object F: TForm\n" + lines + "end\n";
  };
  for (const auto& [layout, message] : std::vector<std::pair<std::string, std::string>>{
           {inForm("  Height = 3\n"), "unknown form property Height"},
           {inForm("  object A: TEdit\n  end\n"), "unknown class TEdit"},
           {inForm("  object A: TButton\n    Position = 1\n  end\n"),
            "unknown property Position of A"},
           {inForm("  object A: TLabel\n    OnClick = GoClick\n  end\n"),
            "no handler GoClick for A"},
           {inForm("  object A: TButton\n    OnClick = StopClick\n  end\n"),
            "no handler StopClick for A"},
           {inForm("  object Go: TLabel\n  end\n"), "Go is not a TLabel"},
           {inForm("  Font.Charset = KOREAN_CHARSET\n"), "unknown charset KOREAN_CHARSET"}}) {
    try {
      // The exception leaves the constructor, so no half-built form remains to be used.
      LayoutForm form(layout);
      ADD_FAILURE() << "no error for: " << layout;
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(e.Message(), "form layout: " + message);
    }
  }
}

}  // namespace
