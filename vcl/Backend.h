// The seam between the class library and the system that draws it. The
// library's classes (Forms.h, Dialogs.h) are the same everywhere; each back
// end (GTK 3, Win32, and a scripted one for tests) implements these peers.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vcl/IconImage.h"

namespace vcl {

struct FontSpec {
  std::string Name;
  int Height = -12;                  // negative: character height in pixels
  int Charset = 1;                   // DEFAULT_CHARSET
  std::uint32_t Color = 0x80000008;  // clWindowText
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

enum class ControlKind { Label, Button, ProgressBar };

class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void SetBounds(int left, int top, int width, int height) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void SetFont(const FontSpec& font) = 0;
  // Progress bars only.
  virtual void SetProgress(int min, int max, int position) = 0;
  // Whether the control is its window's keyboard focus, also while another
  // window is active; and taking the focus, at once when its window is
  // active, else when it next becomes active. A control that is disabled
  // loses the focus.
  virtual bool Focused() = 0;
  virtual void SetFocus() = 0;
};

struct FormStyle {
  bool Sizeable = false;
  bool SystemMenu = true, Minimize = true, Maximize = false;
  int ClientWidth = 0, ClientHeight = 0;
  bool DesktopCenter = true;
  int Left = 0, Top = 0;  // where DesktopCenter is false
};

class FormPeer : public ControlPeer {
 public:
  // `onClick` is called when the user activates a button.
  virtual std::unique_ptr<ControlPeer> CreateControl(ControlKind kind,
                                                     std::function<void()> onClick) = 0;
  virtual void SetStyle(const FormStyle& style) = 0;
  virtual void SetIcon(const IconImage& icon) = 0;
  // The keyboard's Tab order; controls not listed take no focus.
  virtual void SetTabOrder(const std::vector<ControlPeer*>& order) = 0;
  // Whether one of the window's controls is its keyboard focus.
  virtual bool ControlFocused() = 0;
  virtual void Show() = 0;
};

struct OpenDialogRequest {
  std::vector<std::pair<std::string, std::string>>
      Filters;          // description, patterns (";"-separated)
  int FilterIndex = 1;  // 1-based
  std::string InitialDir;
  std::string Title;  // empty: the system's
  std::string DefaultExt;
  std::string FileName;
  bool HideReadOnly = false, PathMustExist = false, FileMustExist = false, EnableSizing = false;
  // The buttons' texts where the system's dialog has none of its own (GTK),
  // '&' before the mnemonic; empty: Japanese, as the seed's window shows.
  std::string AcceptLabel, CancelLabel;
};

enum class BoxIcon { None, Error };

// How the user closed a message box: with its OK button (or Enter), or with
// its close button or Escape.
enum class BoxAnswer { Ok, Closed };

class Backend {
 public:
  virtual ~Backend() = default;

  // `onCloseRequest` runs when the user asks to close the window (close box,
  // system menu, Alt+F4); the window stays until the peer is destroyed.
  virtual std::unique_ptr<FormPeer> CreateForm(std::function<void()> onCloseRequest) = 0;

  // Handles messages until QuitMessageLoop() has been called.
  virtual void RunMessageLoop() = 0;
  // Makes RunMessageLoop() return once the current handler is done.
  virtual void QuitMessageLoop() = 0;
  // Handles every pending message and returns without waiting.
  virtual void ProcessMessages() = 0;

  // Modal; the chosen file's full path, or nothing when cancelled.
  virtual std::optional<std::string> RunOpenDialog(const OpenDialogRequest& request) = 0;
  // Modal box with one OK button, centred on the screen, as wide as its
  // caption and no wider than the screen's work area: a line of the text
  // that would be wider is broken, or cut in the middle (FitBoxText).
  virtual BoxAnswer ShowBox(const std::string& text, const std::string& caption, BoxIcon icon) = 0;
  virtual void Beep(unsigned type) = 0;

  virtual std::string ExecutablePath() = 0;
};

// The back end in use: the platform's own unless one was installed.
Backend& CurrentBackend();
// For tests: replaces the back end; nullptr goes back to the platform's own.
void InstallBackend(std::unique_ptr<Backend> backend);
// The platform's back end; creating it initialises the windowing system.
std::unique_ptr<Backend> CreatePlatformBackend();

}  // namespace vcl
