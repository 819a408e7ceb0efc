#include "Unit1.h"

#include <cstdlib>
#include <utility>

#include "engine/extract/ArchiveWalk.h"
#include "messages/FaultText.h"
#include "platform/Paths.h"
#include "vcl/Registry.h"
#include "vcl/Resources.h"
#include "vcl/SysUtils.h"

using namespace vcl;

TForm1* Form1 = nullptr;

namespace {

constexpr char kPrompt[] = "変換ボタンを押してファイルを選択してください。";
constexpr char kConverting[] = "変換中．．．";
constexpr char kFilter[] = "ゆめみどり(*.pcs)|*.PCS|All files (*.*)|*.*";

}  // namespace

// The window's part in a conversion, over its own controls: the progress bar
// counts the directory's entries, messages are handled once per entry, and
// each fault the engine finds is shown in a message box.
class TForm1::EngineHost final : public engine::ConversionObserver {
 public:
  explicit EngineHost(TForm1& form) : form_(form) {}

  void Begun(const engine::ArchiveIndex& index, std::uint32_t) override {
    form_.ProgressBar->Max = static_cast<std::int32_t>(index.Header().EntryCount);
  }
  void BeforeEntry(const engine::IndexedEntry&) override { Application->ProcessMessages(); }
  // A notice closed with its close button or Escape rather than OK stops
  // the run after its entry, as "中止" does: an archive cut short has a
  // notice for every entry past the cut, and the boxes cover "中止".
  void Faulted(const engine::Fault& fault) override {
    if (ShowMessageResult(messages::NoticeText(fault)) == mrCancel) stopAfterEntry_ = true;
  }
  void EntryFinished(const engine::IndexedEntry&) override {
    form_.ProgressBar->Position = form_.ProgressBar->Position + 1;
    if (std::exchange(stopAfterEntry_, false)) form_.StopRequested = true;
  }

 private:
  TForm1& form_;
  bool stopAfterEntry_ = false;
};

TForm1::TForm1(TComponent* owner) : TForm(owner) {
  Publish("MessageLabel", MessageLabel);
  Publish("StartButton", StartButton);
  Publish("StopButton", StopButton);
  Publish("ProgressBar", ProgressBar);
  PublishHandler("StartButtonClick", [this](TObject* sender) {
    try {
      StartButtonClick(sender);
    } catch (...) {
      RestoreIdle();
      throw;  // on to the standard exception box
    }
  });
  PublishHandler("StopButtonClick", [this](TObject* sender) { StopButtonClick(sender); });
  std::optional<std::string_view> layout = FindLinkedResource("TFORM1");
  if (!layout) throw Exception("the form layout TFORM1 is missing");
  ReadLayout(*layout);

  OutputDir = platform::ExtractFileDir(Application->ExeName()) + platform::PathDelim;
  ArchivePath = "";
}

TForm1::~TForm1() = default;

void TForm1::StartButtonClick(TObject* /*sender*/) {
  StartButton->Enabled = false;
  auto openDialog = std::make_unique<TOpenDialog>(nullptr);
  openDialog->Filter = kFilter;
  openDialog->Options.insert(
      {TOpenOption::ofHideReadOnly, TOpenOption::ofPathMustExist, TOpenOption::ofFileMustExist});
  std::string installPath;
  if (ReadInstallPath(installPath)) openDialog->InitialDir = installPath;
  if (openDialog->Execute()) {
    MessageLabel->Caption = kConverting;
    StopRequested = false;
    StopButton->Enabled = true;
    ProgressBar->Max = 0;
    ProgressBar->Position = 0;
    ArchivePath = openDialog->FileName;
    ConvertArchive();
    MessageBeep(MB_ICONWARNING);
    ShowMessage(StopRequested ? messages::kStopped : messages::kFinished);
    StopButton->Enabled = false;
    MessageLabel->Caption = kPrompt;
  }
  openDialog.reset();
  StartButton->Enabled = true;
}

void TForm1::StopButtonClick(TObject* /*sender*/) { StopRequested = true; }

void TForm1::ConvertArchive() {
  EngineHost host(*this);
  engine::ConversionRequest request;
  request.ArchivePath = ArchivePath;
  request.OutputDir = OutputDir;
  // Closing the window stops the run between entries as "中止" does.
  const engine::StopToken stop([this] { return StopRequested || Application->Terminated(); });
  if (engine::ConvertArchive(request, stop, host).Outcome == engine::WalkOutcome::Fatal) {
    // An output that cannot be written ends the program; every file written
    // so far is complete.
    std::exit(1);
  }
}

bool TForm1::ReadInstallPath(std::string& path) {
  bool result = false;
  // Released on every path, the error paths included.
  auto registry = std::make_unique<TRegistry>();
  registry->RootKey = HKEY_CURRENT_USER;
  registry->OpenKey("\\Software\\Marumado\\Yumemidori\\", false);
  if (registry->ValueExists("InstallPath")) {
    path = registry->ReadString("InstallPath");
    result = true;
  }
  registry->CloseKey();
  registry.reset();
  return result;
}

void TForm1::RestoreIdle() {
  StopButton->Enabled = false;
  MessageLabel->Caption = kPrompt;
  StartButton->Enabled = true;
}
