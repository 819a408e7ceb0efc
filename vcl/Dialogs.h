// The open-file dialog, the simple message box and the message beep.
#pragma once

#include <set>
#include <string>

#include "vcl/Forms.h"

namespace vcl {

enum class TOpenOption {
  ofReadOnly,
  ofOverwritePrompt,
  ofHideReadOnly,
  ofNoChangeDir,
  ofShowHelp,
  ofNoValidate,
  ofAllowMultiSelect,
  ofExtensionDifferent,
  ofPathMustExist,
  ofFileMustExist,
  ofCreatePrompt,
  ofShareAware,
  ofNoReadOnlyReturn,
  ofNoTestFileCreate,
  ofNoNetworkButton,
  ofNoLongNames,
  ofOldStyleDialog,
  ofNoDereferenceLinks,
  ofEnableIncludeNotify,
  ofEnableSizing,
};
using TOpenOptions = std::set<TOpenOption>;

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* AOwner) : TComponent(AOwner) {}

  // "description|patterns|description|patterns", patterns separated by ";".
  std::string Filter;
  int FilterIndex = 1;
  TOpenOptions Options = {TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
  std::string InitialDir;
  std::string FileName;
  std::string Title;
  std::string DefaultExt;

  // Shows the dialog modally; true when a file was chosen (in FileName).
  bool Execute();
};

// The modal box with the text, one OK button and the application's title.
void ShowMessage(const std::string& text);

inline constexpr unsigned MB_OK = 0x00000000;
inline constexpr unsigned MB_ICONHAND = 0x00000010;
inline constexpr unsigned MB_ICONERROR = MB_ICONHAND;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x00000030;
inline constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;

// The system's sound for `type` (the display's bell where there is none).
void MessageBeep(unsigned type);

}  // namespace vcl
