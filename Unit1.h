// The main window: the prompt, "変換", "中止" and the progress bar, and the
// conversion run behind them.
#pragma once

#include <string>

#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

class TForm1 : public vcl::TForm {
 public:  // published: created and connected from the stored layout
  vcl::TLabel* MessageLabel = nullptr;
  vcl::TButton* StartButton = nullptr;
  vcl::TButton* StopButton = nullptr;
  vcl::TProgressBar* ProgressBar = nullptr;
  void StartButtonClick(vcl::TObject* sender);
  void StopButtonClick(vcl::TObject* sender);

 public:
  explicit TForm1(vcl::TComponent* owner);
  ~TForm1() override;

  std::string OutputDir;    // the executable's folder and a separator
  std::string ArchivePath;  // the archive of the latest run
  bool StopRequested = false;

  // The installation folder that the current user's registry names.
  bool ReadInstallPath(std::string& path);
  // Converts the archive at ArchivePath into OutputDir.
  void ConvertArchive();

 private:
  class EngineHost;
  // Back to idle after an exception has left StartButtonClick.
  void RestoreIdle();
};

extern TForm1* Form1;
