// The main window and its conversion run, on the scripted back end.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ScriptedBackend.h"
#include "TestSupport.h"
#include "Unit1.h"
#include "engine/codec/AdpcmDecoder.h"
#include "platform/Paths.h"
#include "vcl/Registry.h"
#include "vcl/SysUtils.h"

namespace {

using fixtures::ArchiveBuilder;
using fixtures::SoundEntryBlock;
using testing_support::Bytes;
using testing_support::PeerOf;
using testing_support::ScriptedBackend;
using testing_support::TempDir;

constexpr char kPrompt[] = "変換ボタンを押してファイルを選択してください。";
constexpr char kFinished[] = "変換終了しました。";
constexpr char kStopped[] = "変換中止しました。";

// Gives each test its own folders, scripted back end, application and form. A run takes place
// inside ClickStart, which returns when the run is over, so whatever has to happen during a run is
// done from the back end's callbacks: AnswerDialog, OnProcessMessages, OnBox and AnswerBox.
class Window : public testing::Test {
 protected:
  void SetUp() override {
    // The registry is read from this prefix's hive, never from the machine's.
#ifndef _WIN32
    ::setenv("WINEPREFIX", prefix.path().c_str(), 1);
#endif
    // InstallBackend takes the ownership, so a plain pointer is kept for the tests. Executable is
    // set before the form is created, because the form's output folder is expected to be the
    // executable's.
    auto scripted = std::make_unique<ScriptedBackend>();
    backend = scripted.get();
    backend->Executable = exeDir / "Project1";
    vcl::InstallBackend(std::move(scripted));
    // A new application for each test, so that a state such as Terminated, which one test sets,
    // doesn't reach the next.
    savedApplication = vcl::Application;
    application = std::make_unique<vcl::TApplication>();
    vcl::Application = application.get();
    vcl::Application->Initialize();
    vcl::Application->CreateForm(Form1);
    form = Form1;
  }
  void TearDown() override {
#ifndef _WIN32
    ::unsetenv("WINEPREFIX");
#endif
    // The application goes while its back end is still installed. The global pointers are put back
    // afterwards, so that the next test finds neither this application nor this form through them.
    application.reset();
    vcl::Application = savedApplication;
    vcl::InstallBackend(nullptr);
    Form1 = nullptr;
  }

  // An archive of `count` sound entries e0, e1, ...
  std::string Archive(int count) {
    // The entry's index is the seed of its codes, so a test can make the same codes again and work
    // out the expected wave. The file name is fixed: a second call in one test replaces the first
    // archive.
    ArchiveBuilder builder;
    for (int i = 0; i < count; ++i) {
      builder.Add("e" + std::to_string(i),
                  SoundEntryBlock(fixtures::SpeechLikeCodes(40, static_cast<unsigned>(i))));
    }
    fixtures::WriteFile(in / "voice.pcs", builder.Build());
    return in / "voice.pcs";
  }
  // No path stands for a cancelled dialog. The path is captured by value because the callback
  // outlives the argument, and a later call replaces the answer.
  void Choose(const std::optional<std::string>& path) {
    backend->AnswerDialog = [path](const vcl::OpenDialogRequest&) { return path; };
  }
  void ClickStart() { PeerOf(form->StartButton).Click(); }

  void ExpectIdle() {
    EXPECT_TRUE(PeerOf(form->StartButton).Enabled);
    EXPECT_FALSE(PeerOf(form->StopButton).Enabled);
    EXPECT_EQ(PeerOf(form->MessageLabel).Caption, kPrompt);
  }
  std::size_t WaveFiles() const {
    std::size_t n = 0;
    for (const auto& [name, bytes] : exeDir.Files()) n += name.ends_with(".wav");
    return n;
  }

  // Writes the prefix's user.reg with the game's key and these value lines.
  void WriteHive(const std::string& values,
                 const std::string& key = "Software\\\\Marumado\\\\Yumemidori") {
    // `values` and `key` go into the file as they are, so they must already be escaped the way a
    // hive is: a backslash of the value is two in the file and four in a C++ literal. The whole
    // file is replaced, so only the last call's values count.
    const std::string text =
        "WINE REGISTRY Version 2\n;; All keys relative to "
        "\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win32\n\n[" +
        key + "] 1797731406\n#time=1d9a1b2c3d4e5f6\n" + values + "\n";
    fixtures::WriteFile(prefix / "user.reg", Bytes(text.begin(), text.end()));
  }

  TempDir exeDir, in, prefix;
  // Owned by the vcl layer and valid only until TearDown uninstalls it.
  ScriptedBackend* backend = nullptr;
  std::unique_ptr<vcl::TApplication> application;
  vcl::TApplication* savedApplication = nullptr;
  TForm1* form = nullptr;
};

TEST_F(Window, IsBuiltFromItsStoredLayout) {
  ASSERT_EQ(backend->Forms.size(), 1u);
  const ScriptedBackend::Form& peer = *backend->Forms[0];
  EXPECT_EQ(peer.Caption, "「ゆめみどり」音声変換プログラム");
  EXPECT_EQ(peer.Style.ClientWidth, 357);
  EXPECT_EQ(peer.Style.ClientHeight, 163);
  EXPECT_FALSE(peer.Style.Sizeable);
  EXPECT_TRUE(peer.Style.SystemMenu);
  EXPECT_TRUE(peer.Style.Minimize);
  EXPECT_FALSE(peer.Style.Maximize);
  EXPECT_TRUE(peer.Style.DesktopCenter);
  EXPECT_EQ(peer.Icon.Width, 32);
  EXPECT_EQ(peer.Icon.Height, 32);
  EXPECT_EQ(peer.Icon.Pixels.size(), 32u * 32u);

  struct Expected {
    vcl::TControl* Control;
    int Left, Top, Width, Height;
    std::string Caption;
    bool Enabled;
    int FontHeight;
  };
  // Font heights are negative as in the VCL, where that means the height of the characters without
  // the leading: at 96 dpi, -16 is 12 points and -12 is 9. Only "中止" starts disabled.
  for (const Expected& e :
       std::vector<Expected>{{form->MessageLabel, 26, 19, 317, 16, kPrompt, true, -16},
                             {form->StartButton, 64, 115, 71, 33, "変換", true, -12},
                             {form->StopButton, 198, 115, 72, 33, "中止", false, -12},
                             {form->ProgressBar, 38, 64, 289, 17, "", true, -12}}) {
    const auto& c = PeerOf(e.Control);
    // Compared as one vector, so that a failure prints all four numbers of the control.
    EXPECT_EQ((std::vector<int>{c.Left, c.Top, c.Width, c.Height}),
              (std::vector<int>{e.Left, e.Top, e.Width, e.Height}))
        << e.Control->Name;
    EXPECT_EQ(c.Caption, e.Caption) << e.Control->Name;
    EXPECT_EQ(c.Enabled, e.Enabled) << e.Control->Name;
    EXPECT_EQ(c.Font.Name, "ＭＳ Ｐゴシック") << e.Control->Name;
    EXPECT_EQ(c.Font.Height, e.FontHeight) << e.Control->Name;
    EXPECT_EQ(c.Font.Charset, vcl::SHIFTJIS_CHARSET) << e.Control->Name;
  }
  EXPECT_EQ(PeerOf(form->ProgressBar).Max, 100);
  // Only the buttons are tab stops, "変換" first; the label and the bar are not in the list.
  EXPECT_EQ(peer.TabOrder, (std::vector<vcl::ControlPeer*>{&form->StartButton->Peer(),
                                                           &form->StopButton->Peer()}));
  // The folder carries its trailing delimiter, so file names can be appended directly.
  EXPECT_EQ(form->OutputDir, TempDir::Utf8(exeDir.path()) + platform::PathDelim);
  EXPECT_EQ(form->ArchivePath, "");
  EXPECT_FALSE(form->StopRequested);
  EXPECT_EQ(vcl::Application->Title(), "Project1");
}

TEST_F(Window, RunConvertsIntoTheExecutablesFolder) {
  const std::string archive = Archive(3);
  Choose(archive);
  std::vector<std::string> duringRun;
  // Messages are pumped once before each entry, so three entries leave three captions here. The
  // checks inside the callback see the buttons as a user would during the run.
  backend->OnProcessMessages = [&] {
    duringRun.push_back(PeerOf(form->MessageLabel).Caption);
    EXPECT_FALSE(PeerOf(form->StartButton).Enabled);
    EXPECT_TRUE(PeerOf(form->StopButton).Enabled);
  };
  // Start is already disabled when the dialog opens, but Stop is enabled only once a file is
  // chosen and the run begins.
  backend->AnswerDialog = [&](const vcl::OpenDialogRequest&) {
    EXPECT_FALSE(PeerOf(form->StartButton).Enabled) << "disabled while the dialog is open";
    EXPECT_FALSE(PeerOf(form->StopButton).Enabled);
    return std::optional<std::string>(archive);
  };
  ClickStart();

  ASSERT_EQ(backend->DialogRequests.size(), 1u);
  const vcl::OpenDialogRequest& request = backend->DialogRequests[0];
  EXPECT_EQ(request.Filters, (std::vector<std::pair<std::string, std::string>>{
                                 {"ゆめみどり(*.pcs)", "*.PCS"}, {"All files (*.*)", "*.*"}}));
  EXPECT_EQ(request.FilterIndex, 1);
  EXPECT_TRUE(request.HideReadOnly && request.PathMustExist && request.FileMustExist &&
              request.EnableSizing);
  EXPECT_EQ(request.InitialDir, "");
  EXPECT_EQ(request.Title, "");
  EXPECT_EQ(request.FileName, "");

  EXPECT_EQ(duringRun, std::vector<std::string>(3, "変換中．．．"));
  // The whole list is compared, so an additional box or beep, or another order, fails the test.
  EXPECT_EQ(backend->Events,
            (std::vector<std::string>{"dialog", "beep", std::string("box ") + kFinished}));
  EXPECT_EQ(backend->Beeps, std::vector<unsigned>{vcl::MB_ICONWARNING});
  EXPECT_EQ(backend->Boxes[0].Caption, "Project1");
  EXPECT_EQ(backend->Boxes[0].Icon, vcl::BoxIcon::None);
  ExpectIdle();
  // The bar counts entries, not percent: its maximum of 100 from the layout is replaced by the
  // archive's count.
  EXPECT_EQ(PeerOf(form->ProgressBar).Max, 3);
  EXPECT_EQ(PeerOf(form->ProgressBar).Position, 3);
  EXPECT_EQ(form->ArchivePath, archive);

  // A copy that can be indexed: a wave that wasn't written comes back as empty bytes and fails the
  // comparison instead of stopping the test.
  auto files = exeDir.Files();
  for (int i = 0; i < 3; ++i) {
    // The same length and seed as in Archive, decoded here to get the samples entry i must hold.
    const Bytes codes = fixtures::SpeechLikeCodes(40, static_cast<unsigned>(i));
    Bytes samples(codes.size() * 4);
    engine::DecodeBytes(codes.data(), samples.data(), static_cast<std::int32_t>(codes.size()));
    EXPECT_EQ(files["e" + std::to_string(i) + ".wav"], testing_support::ExpectedWave(samples));
  }
}

TEST_F(Window, StopTakesEffectBetweenEntries) {
  const int kEntries = 4;
  Choose(Archive(kEntries));
  // A click while entry k converts is handled at the pump before entry k + 1;
  // during the last entry it comes too late and the run completes. Each run
  // follows a stopped one, and starts from a cleared flag and an empty bar.
  // k = -1: a click at the first pump, before the first entry.
  for (int k = -1; k < kEntries; ++k) {
    // WaveFiles counts whatever is in the folder, so the waves of the previous run have to go
    // first.
    for (const auto& entry : std::filesystem::directory_iterator(exeDir.path())) {
      std::filesystem::remove(entry.path());
    }
    backend->Events.clear();
    int pump = 0;
    backend->OnProcessMessages = [&] {
      // Checked before the click below, because for k = -1 that click falls on this same pump and
      // sets the flag.
      if (++pump == 1) {
        EXPECT_FALSE(form->StopRequested);
        EXPECT_EQ(PeerOf(form->ProgressBar).Position, 0);
      }
      // Pump n comes after n - 1 entries. For k = 1 the click is at pump 3, with entries 0 and 1
      // done, so two waves exist and the bar is at 2. For k = 3 it would be pump 5, which four
      // entries never reach.
      if (pump == k + 2) PeerOf(form->StopButton).Click();
    };
    ClickStart();
    const bool stopped = k < kEntries - 1;
    EXPECT_EQ(backend->Events.back(), std::string("box ") + (stopped ? kStopped : kFinished)) << k;
    EXPECT_EQ(WaveFiles(), static_cast<std::size_t>(k + 1)) << k;
    EXPECT_EQ(PeerOf(form->ProgressBar).Position, k + 1) << "the bar keeps the count reached";
    EXPECT_EQ(std::count(backend->Events.begin(), backend->Events.end(), "beep"), 1);
    ExpectIdle();
  }
}

// The beep and the closing box come while the window still shows the run:
// "変換" disabled, "中止" enabled and "変換中．．．"; only after the box is it
// idle again. So for a run that completes and for one that is stopped.
TEST_F(Window, TheClosingBoxIsShownOverTheRunningWindow) {
  Choose(Archive(3));
  for (const bool stop : {false, true}) {
    int pump = 0;
    backend->OnProcessMessages = [&] {
      // The second pump, so the stopped run has converted one of its three entries.
      if (stop && ++pump == 2) PeerOf(form->StopButton).Click();
    };
    std::vector<std::string> seen;
    backend->OnBox = [&](const ScriptedBackend::Box& box) {
      // Notes the state at the moment the box is up: the word " start" or " stop" appears only if
      // that button is enabled then. Looking after ClickStart would show the idle window instead.
      seen.push_back(box.Text + (PeerOf(form->StartButton).Enabled ? " start" : "") +
                     (PeerOf(form->StopButton).Enabled ? " stop" : "") + " " +
                     PeerOf(form->MessageLabel).Caption);
    };
    backend->Events.clear();
    ClickStart();
    // One element, so the run must also show just one box.
    EXPECT_EQ(seen, std::vector<std::string>{std::string(stop ? kStopped : kFinished) +
                                             " stop 変換中．．．"});
    EXPECT_EQ(backend->Events,
              (std::vector<std::string>{"dialog", "beep",
                                        "box " + std::string(stop ? kStopped : kFinished)}));
    ExpectIdle();
  }
}

TEST_F(Window, CancelChangesNothingButTheStartButton) {
  Choose(Archive(3));
  int pump = 0;
  backend->OnProcessMessages = [&] {
    // Stops after the first of three entries, which leaves the values checked at the end: a
    // maximum of 3, a position of 1 and the flag set.
    if (++pump == 2) PeerOf(form->StopButton).Click();
  };
  ClickStart();  // a stopped run leaves a flag, a bar and a path behind
  const std::string path = form->ArchivePath;
  backend->Events.clear();
  Choose(std::nullopt);
  ClickStart();
  EXPECT_EQ(backend->Events, std::vector<std::string>{"dialog"});
  ExpectIdle();
  // The flag of the earlier run is still set: it is cleared when a run begins, not when the button
  // is clicked, and a cancelled dialog begins none.
  EXPECT_TRUE(form->StopRequested);
  EXPECT_EQ(form->ArchivePath, path);
  EXPECT_EQ(PeerOf(form->ProgressBar).Max, 3);
  EXPECT_EQ(PeerOf(form->ProgressBar).Position, 1);
}

// "変換" is disabled while the dialog and the run are up, and a disabled
// control loses the keyboard focus; the form gives it back when the button is
// enabled again, so Space and Enter work without a Tab after every run.
TEST_F(Window, TheKeyboardFocusComesBackToTheStartButton) {
  // SetUp creates the form without showing it. Once shown, the focus is expected on "変換", the
  // first control in the tab order.
  form->Show();
  const ScriptedBackend::Form& peer = *backend->Forms[0];
  // Focus is compared by address, so these must point at the form's own controls.
  ScriptedBackend::Control* start = &PeerOf(form->StartButton);
  ScriptedBackend::Control* stop = &PeerOf(form->StopButton);
  ASSERT_EQ(peer.Focus, start);
  backend->AnswerDialog = [&](const vcl::OpenDialogRequest&) -> std::optional<std::string> {
    // Looked at from inside the dialog callback, the time when "変換" is disabled and nothing has
    // taken its place.
    EXPECT_EQ(peer.Focus, nullptr) << "no disabled control keeps the focus";
    return std::nullopt;
  };
  ClickStart();
  EXPECT_EQ(peer.Focus, start) << "after a cancelled dialog";

  Choose(Archive(3));
  ClickStart();
  EXPECT_EQ(peer.Focus, start) << "after a run";

  // "中止" takes the focus when it is clicked, and loses it when the run ends.
  int pump = 0;
  backend->OnProcessMessages = [&] {
    if (++pump == 2) stop->Click();
  };
  ClickStart();
  EXPECT_EQ(backend->Boxes.back().Text, kStopped);
  EXPECT_EQ(peer.Focus, start) << "after a stopped run";

  // A control the user has moved the focus to keeps it.
  backend->OnProcessMessages = nullptr;
  backend->AnswerDialog = [&](const vcl::OpenDialogRequest&) -> std::optional<std::string> {
    // Moves the focus while the dialog is open, when no control has it. Enabling "変換" afterwards
    // must not take it away: the form gives the focus back only if nobody else holds it.
    form->ProgressBar->Peer().SetFocus();
    return std::nullopt;
  };
  ClickStart();
  EXPECT_EQ(peer.Focus, &PeerOf(form->ProgressBar));
}

TEST_F(Window, EngineFailuresCloseLikeAnyRun) {
  // A file that exists and opens but has the wrong signature, so it gets past the open error and
  // reaches the second message.
  fixtures::WriteFile(in / "riff.pcs",
                      Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  for (const std::string& path : {in / "missing.pcs", in / "riff.pcs"}) {
    backend->Events.clear();
    Choose(path);
    ClickStart();
    const std::string message = path.ends_with("missing.pcs") ? "ファイルオープンエラー！\n"
                                                              : "このファイルは変換できません！\n";
    // The error box comes first and the run then closes with its normal beep and box, "変換終了しました。",
    // although nothing was converted.
    EXPECT_EQ(backend->Events, (std::vector<std::string>{"dialog", "box " + message + path, "beep",
                                                         std::string("box ") + kFinished}));
    // The count stays 0, since neither file yields an entry to count.
    EXPECT_EQ(PeerOf(form->ProgressBar).Max, 0);
    EXPECT_EQ(PeerOf(form->ProgressBar).Position, 0);
    ExpectIdle();
  }
}

// A notice closed with its close button or Escape, rather than OK, stops the
// run after its entry, as "中止" does: a cut archive shows one box for each
// entry past the cut, and a user must be able to have done with them.
TEST_F(Window, ANoticeClosedRatherThanConfirmedStopsTheRunAfterItsEntry) {
  // Two different letters, so that the text of a box tells which entry it is about.
  const std::string broken1(40, 'b'), broken3(33, 'c');  // names too long for a record
  ArchiveBuilder builder;
  for (const std::string& name :
       {std::string("s0"), broken1, std::string("s2"), broken3, std::string("s4")}) {
    builder.Add(name, SoundEntryBlock(fixtures::SpeechLikeCodes(40, 1)));
  }
  fixtures::WriteFile(in / "cut.pcs", builder.Build());
  Choose(in / "cut.pcs");
  // The first notice is confirmed and the run goes on to s2; the second is closed, so the run ends
  // there and s4 is never converted. That makes two waves, s0 and s2, but a position of 4, as
  // broken entries count too.
  backend->AnswerBox = [&](const ScriptedBackend::Box& box) {
    return box.Text.ends_with(broken3) ? vcl::BoxAnswer::Closed : vcl::BoxAnswer::Ok;
  };
  ClickStart();
  EXPECT_EQ(backend->Events,
            (std::vector<std::string>{"dialog", "box データが壊れています！\n" + broken1,
                                      "box データが壊れています！\n" + broken3, "beep",
                                      std::string("box ") + kStopped}));
  auto files = exeDir.Files();
  EXPECT_EQ(files.size(), 2u);
  EXPECT_TRUE(files.count("s0.wav") && files.count("s2.wav"));
  EXPECT_EQ(PeerOf(form->ProgressBar).Position, 4) << "the bar counts the entry of the notice";
  ExpectIdle();

  // A run that the fault ends anyway closes as before, whichever way its
  // notice was closed; so does a run whose closing box is closed.
  backend->Events.clear();
  // Closes whatever box comes, the closing box included, which must not be taken for a request to
  // stop.
  backend->AnswerBox = [](const ScriptedBackend::Box&) { return vcl::BoxAnswer::Closed; };
  Choose(in / "missing.pcs");
  ClickStart();
  EXPECT_EQ(backend->Events, (std::vector<std::string>{
                                 "dialog", "box ファイルオープンエラー！\n" + in / "missing.pcs",
                                 "beep", std::string("box ") + kFinished}));
  Choose(Archive(2));
  ClickStart();
  EXPECT_EQ(backend->Events.back(), std::string("box ") + kFinished);
  // The closing box was answered with Closed, yet the flag stays clear.
  EXPECT_FALSE(form->StopRequested);
  ExpectIdle();
}

TEST_F(Window, ClosingDuringARunStopsItBetweenEntries) {
  Choose(Archive(4));
  int pump = 0;
  backend->OnProcessMessages = [&] {
    // Pump 3 comes after entries 0 and 1, so two of the four waves exist when the window is asked
    // to close.
    if (++pump == 3) backend->Forms[0]->OnCloseRequest();
  };
  ClickStart();
  EXPECT_TRUE(vcl::Application->Terminated());
  EXPECT_TRUE(backend->Quit);
  EXPECT_EQ(WaveFiles(), 2u) << "the entry in progress was finished, no other started";
  EXPECT_EQ(backend->Boxes.size(), 0u) << "the pending quit closes the closing box at once";
  ExpectIdle();
}

TEST_F(Window, AnExceptionInTheRunIsShownAndTheWindowGoesBackToIdle) {
  // The exception leaves the dialog callback and passes through the form's click handler up to the
  // application, which shows it in an error box with the title as caption.
  backend->AnswerDialog = [](const vcl::OpenDialogRequest&) -> std::optional<std::string> {
    throw vcl::Exception("'InstallPath' のデータ型が不正です");
  };
  ClickStart();
  ASSERT_EQ(backend->Boxes.size(), 1u);
  // The full stop at the end is added by the box, not by the message; StandardExceptionBox tests
  // that rule.
  EXPECT_EQ(backend->Boxes[0].Text, "'InstallPath' のデータ型が不正です.");
  EXPECT_EQ(backend->Boxes[0].Caption, "Project1");
  EXPECT_EQ(backend->Boxes[0].Icon, vcl::BoxIcon::Error);
  // The beep belongs to the closing of a run, which an exception skips. The buttons and the label
  // must be put back all the same.
  EXPECT_TRUE(backend->Beeps.empty());
  ExpectIdle();
}

#ifndef _WIN32
// The Linux back end reads the Wine prefix's hive; on Windows the system's
// registry is tested with values written by "reg add" (tests/wine/).
TEST_F(Window, ReadsTheInstallationFolderFromTheRegistry) {
  struct Case {
    const char* What;
    std::optional<std::string> Hive;  // value lines; nothing: no hive at all
    bool Found;
    std::string Path;
  };
  // Two levels of escapes apply: four backslashes here are two in the hive and one in the value.
  // The hive's \0 is a NUL, which ends the path, so "C:\Ga" is left of the sixth case from the top
  // down to its second-last row. Each \x with four digits is one UTF-16 unit, so \x30b2 is ゲ,
  // returned as UTF-8.
  const std::vector<Case> cases = {
      {"no hive", std::nullopt, false, ""},
      {"key without the value", "\"Other\"=\"x\"", false, ""},
      {"a plain string", "\"InstallPath\"=\"C:\\\\Games\\\\Yume\"", true, "C:\\Games\\Yume"},
      {"names without regard to case", "\"installpath\"=\"D:\\\\\"", true, "D:\\"},
      {"an empty string", "\"InstallPath\"=\"\"", true, ""},
      {"zero bytes of another type", "\"InstallPath\"=hex(4):", true, ""},
      {"expandable, returned as stored", "\"InstallPath\"=str(2):\"%ProgramFiles%\\\\Yume\"", true,
       "%ProgramFiles%\\Yume"},
      {"a NUL inside", "\"InstallPath\"=\"C:\\\\Ga\\0mes\"", true, "C:\\Ga"},
      {"Japanese in escapes", "\"InstallPath\"=\"C:\\\\\\x30b2\\x30fc\\x30e0\\\\\\x3086\\x3081\"",
       true, "C:\\ゲーム\\ゆめ"},
  };
  for (const Case& c : cases) {
    // The first case needs the file to be absent; removing one that isn't there is no error.
    std::filesystem::remove(prefix / "user.reg");
    if (c.Hive) WriteHive(*c.Hive);
    // Shows that a read that finds nothing leaves the caller's string alone, while a value that is
    // found but empty does overwrite it.
    std::string path = "untouched";
    EXPECT_EQ(form->ReadInstallPath(path), c.Found) << c.What;
    EXPECT_EQ(path, c.Found ? c.Path : "untouched") << c.What;
  }

  // The value is there, but under the parent key, so it must not be found.
  WriteHive("\"InstallPath\"=\"C:\\\\Games\"", "Software\\\\Marumado");
  std::string path;
  EXPECT_FALSE(form->ReadInstallPath(path)) << "no such key";

  // The same value is readable, but the hive file is made read-only: the key is opened for full
  // access, so the lookup reports nothing found.
  WriteHive("\"InstallPath\"=\"C:\\\\Games\"");
  ::chmod((prefix / "user.reg").c_str(), 0444);
  EXPECT_FALSE(form->ReadInstallPath(path)) << "a key that cannot be opened with full access";
}

TEST_F(Window, TheDialogStartsInTheInstallationFolder) {
  // The last five escapes spell ゆめみどり. The folder is handed to the dialog as the registry has it,
  // a Windows path, without being checked or converted.
  WriteHive("\"InstallPath\"=\"C:\\\\Games\\\\\\x3086\\x3081\\x307f\\x3069\\x308a\"");
  Choose(std::nullopt);
  ClickStart();
  ASSERT_EQ(backend->DialogRequests.size(), 1u);
  EXPECT_EQ(backend->DialogRequests[0].InitialDir, "C:\\Games\\ゆめみどり");
}

TEST_F(Window, AValueOfTheWrongTypeReachesTheExceptionBox) {
  // A number where a string is expected. The error comes while the folder is being looked up,
  // before the dialog, so the box is the only event even though an archive is ready to be chosen.
  WriteHive("\"InstallPath\"=dword:0000000a");
  Choose(Archive(1));
  ClickStart();
  EXPECT_EQ(backend->Events, std::vector<std::string>{"box 'InstallPath' のデータ型が不正です."})
      << "no dialog is shown";
  EXPECT_EQ(backend->Boxes[0].Icon, vcl::BoxIcon::Error);
  EXPECT_EQ(backend->Boxes[0].Caption, "Project1");
  ExpectIdle();
}

#endif

// Against the system's registry, as a script has just set it up: the file
// named by PCS2WAV_EXPECTED_INSTALL_PATH holds "absent", "path:" and the
// UTF-8 text, or "error:" and the exception's message.
TEST_F(Window, ReadsTheSystemRegistry) {
  const char* expectation = std::getenv("PCS2WAV_EXPECTED_INSTALL_PATH");
  if (!expectation) GTEST_SKIP() << "run by the registry test script";
  const Bytes bytes = fixtures::ReadFile(expectation);
  // Compared byte for byte, so a newline at the end of the file would be part of the expected
  // text.
  const std::string expected(bytes.begin(), bytes.end());
  std::string path = "untouched";
  if (expected.starts_with("error:")) {
    try {
      form->ReadInstallPath(path);
      ADD_FAILURE() << "no exception";
    } catch (const vcl::ERegistryException& e) {
      // 6 is the length of "error:"; below, 5 is that of "path:".
      EXPECT_EQ(e.Message(), expected.substr(6));
    }
  } else if (expected == "absent") {
    EXPECT_FALSE(form->ReadInstallPath(path));
    EXPECT_EQ(path, "untouched");
  } else {
    EXPECT_TRUE(form->ReadInstallPath(path));
    EXPECT_EQ(path, expected.substr(5));
  }
}

// The comparison is by character code, and the full stop is 0x2E. A "-" (0x2D) or "%" (0x25) sorts
// before it and gets nothing; "/" (0x2F) and "?" (0x3F) sort after it and do, as does Japanese
// text. A message that ends in a full stop or is empty stays as it is.
TEST(StandardExceptionBox, AddsAFullStopWhenTheLastCharacterSortsAfterIt) {
  for (const auto& [message, shown] :
       std::vector<std::pair<std::string, std::string>>{{"abc", "abc."},
                                                        {"done.", "done."},
                                                        {"why?", "why?."},
                                                        {"50%", "50%"},
                                                        {"エラー", "エラー."},
                                                        {"", ""},
                                                        {"x-", "x-"},
                                                        {"x/", "x/."}}) {
    // A new back end for each message, so that the first box is the one this message produced.
    auto scripted = std::make_unique<ScriptedBackend>();
    ScriptedBackend* b = scripted.get();
    vcl::InstallBackend(std::move(scripted));
    vcl::Application->ShowException(vcl::Exception(message));
    EXPECT_EQ(b->Boxes.at(0).Text, shown) << message;
    vcl::InstallBackend(nullptr);
  }
}

TEST(WindowDeathTest, AnOutputThatCannotBeWrittenEndsTheProcessWithCode1) {
  TempDir exeDir, in;
  fixtures::WriteFile(in / "h.pcs",
                      ArchiveBuilder().Add("..\\x.snd", SoundEntryBlock({7})).Build());
  // The block runs in a child process, so the back end and form it sets up never reach the other
  // tests. The child's list of boxes can't be read from here; EchoBoxes makes their text part of
  // the output that the pattern is matched against. If the click returns, exit code 0 makes the
  // test fail.
  EXPECT_EXIT(
      {
        auto scripted = std::make_unique<ScriptedBackend>();
        scripted->Executable = exeDir / "Project1";
        scripted->EchoBoxes = true;
        scripted->AnswerDialog = [&](const vcl::OpenDialogRequest&) {
          return std::optional<std::string>(in / "h.pcs");
        };
        vcl::InstallBackend(std::move(scripted));
        vcl::Application->Initialize();
        vcl::Application->CreateForm(Form1);
        PeerOf(Form1->StartButton).Click();
        std::exit(0);
      },
      testing::ExitedWithCode(1), "box: ファイルオープンエラー！\n\\.\\.\\\\x\\.snd");
}

}  // namespace
