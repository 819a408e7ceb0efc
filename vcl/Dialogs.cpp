/*
 * Puts the open dialog, the message boxes and the beep on the current back end, which does the
 * actual showing. Execute copies its fields into one request and takes back only the chosen path.
 * Both message functions share one routine, which turns the box's answer into a modal result.
 */
#include "vcl/Dialogs.h"

namespace vcl {

bool TOpenDialog::Execute() {
  OpenDialogRequest request;
  std::size_t pos = 0;
  // Splits Filter into pairs: "Text|*.txt|All|*.*" gives (Text, *.txt) and (All, *.*). A last
  // description with no bar after it gets empty patterns.
  while (pos < Filter.size()) {
    std::size_t bar = Filter.find('|', pos);
    std::string description = Filter.substr(pos, bar - pos);
    std::string patterns;
    if (bar != std::string::npos) {
      std::size_t next = Filter.find('|', bar + 1);
      patterns = Filter.substr(bar + 1, next == std::string::npos ? next : next - bar - 1);
      pos = next == std::string::npos ? Filter.size() : next + 1;
    } else {
      pos = Filter.size();
    }
    request.Filters.emplace_back(std::move(description), std::move(patterns));
  }
  request.FilterIndex = FilterIndex;
  request.InitialDir = InitialDir;
  request.Title = Title;
  request.DefaultExt = DefaultExt;
  request.FileName = FileName;
  request.AcceptLabel = AcceptLabel;
  request.CancelLabel = CancelLabel;
  request.HideReadOnly = Options.count(TOpenOption::ofHideReadOnly) > 0;
  request.PathMustExist = Options.count(TOpenOption::ofPathMustExist) > 0;
  request.FileMustExist = Options.count(TOpenOption::ofFileMustExist) > 0;
  request.EnableSizing = Options.count(TOpenOption::ofEnableSizing) > 0;
  std::optional<std::string> chosen = CurrentBackend().RunOpenDialog(request);
  // Without a choice FileName keeps its earlier value.
  if (!chosen) return false;
  FileName = *chosen;
  return true;
}

void ShowMessage(const std::string& text) { ShowMessageResult(text); }

TModalResult ShowMessageResult(const std::string& text) {
  // A pending quit closes a message box at once, as it does on Windows.
  if (Application->Terminated()) return mrNone;
  // An answer other than Ok is reported as mrCancel.
  return CurrentBackend().ShowBox(text, Application->Title(), BoxIcon::None) == BoxAnswer::Ok
             ? mrOk
             : mrCancel;
}

void MessageBeep(unsigned type) { CurrentBackend().Beep(type); }

}  // namespace vcl
