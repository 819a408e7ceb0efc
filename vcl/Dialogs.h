// The open-file dialog, the simple message box and the message beep.
#pragma once

#include <set>
#include <string>

#include "vcl/Forms.h"

namespace vcl {

// The options the back ends carry out; the class library's others would
// have no effect here, so they are left out.
enum class TOpenOption {
  ofHideReadOnly,
  ofPathMustExist,
  ofFileMustExist,
  ofEnableSizing,
};
using TOpenOptions = std::set<TOpenOption>;

class TOpenDialog : public TComponent {
 public:
  explicit TOpenDialog(TComponent* owner) : TComponent(owner) {}

  // "description|patterns|description|patterns", patterns separated by ";".
  std::string Filter;
  int FilterIndex = 1;
  TOpenOptions Options = {TOpenOption::ofHideReadOnly, TOpenOption::ofEnableSizing};
  std::string InitialDir;
  std::string FileName;
  std::string Title;
  std::string DefaultExt;
  // The buttons' texts where the system does not give them (OpenDialogRequest).
  std::string AcceptLabel, CancelLabel;

  // Shows the dialog modally; true when a file was chosen (in FileName).
  bool Execute();
};

// The modal box with the text, one OK button and the application's title.
void ShowMessage(const std::string& text);

// How a modal box was closed, in the class library's values.
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2 };

// ShowMessage's box, telling how the user closed it: mrOk with OK or Enter,
// mrCancel with the box's close button or Escape; mrNone when the box was
// not shown, the application being about to end.
TModalResult ShowMessageResult(const std::string& text);

// The one sound the program asks for; the value is Windows' own.
inline constexpr unsigned MB_ICONWARNING = 0x00000030;

// The system's sound for `type` (the display's bell where there is none).
void MessageBeep(unsigned type);

}  // namespace vcl
