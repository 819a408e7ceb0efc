// The class library drawn with Win32: a top-level window with STATIC,
// BUTTON and msctls_progress32 children, GetOpenFileNameW and MessageBoxW.
// The layout is stored for 96 pixels per inch and scaled to the system's
// (the manifest declares the program aware of it), as the GTK build is at
// GDK_SCALE=2.
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "platform/win32/Wide.h"
#include "vcl/Backend.h"
#include "vcl/BoxText.h"
#include "vcl/StandInFace.h"
#include "vcl/win32/FormWindowClass.h"

namespace vcl {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

constexpr wchar_t kFormClass[] = L"TForm";

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// The system's pixels per inch, which a program that declares itself aware
// of them is told.
int SystemDpi() {
  static const int dpi = [] {
    HDC dc = GetDC(nullptr);
    const int pixels = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return pixels > 0 ? pixels : 96;
  }();
  return dpi;
}

// A length of the layout, stored for 96 pixels per inch, on this screen.
int Scaled(int pixels) { return MulDiv(pixels, SystemDpi(), 96); }

HFONT CreateFontIn(const FontSpec& font, const std::wstring& face) {
  return CreateFontW(Scaled(font.Height), 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL, font.Italic,
                     font.Underline, font.StrikeOut, static_cast<DWORD>(font.Charset),
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, face.c_str());
}

// The extent of `text` in `font` as `window` draws it.
SIZE TextExtent(HWND window, HGDIOBJ font, const std::wstring& text) {
  HDC dc = GetDC(window);
  HGDIOBJ previous = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  SelectObject(dc, previous);
  ReleaseDC(window, dc);
  return extent;
}

// Whether the system has `face`, itself or through a substitute: the font
// it makes of a request for the face then carries the face's name, where
// otherwise it carries the name of whatever face it fell back to.
bool SystemHasFace(const std::wstring& face, int charset) {
  FontSpec probe;
  probe.Charset = charset;
  HFONT font = CreateFontIn(probe, face);
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  wchar_t made[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, made);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  return lstrcmpiW(made, face.c_str()) == 0;
}

int CALLBACK AddFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM list) {
  auto& faces = *reinterpret_cast<std::vector<std::wstring>*>(list);
  const std::wstring face = font->lfFaceName;
  if (!face.empty() && face.front() != L'@' &&
      std::find(faces.begin(), faces.end(), face) == faces.end()) {
    faces.push_back(face);
  }
  return 1;
}

// The faces the system has for `charset`, in the order it lists them,
// without the vertical ones ("@...").
std::vector<std::wstring> FacesFor(int charset) {
  std::vector<std::wstring> faces;
  LOGFONTW query{};
  query.lfCharSet = static_cast<BYTE>(charset);
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &query, AddFace, reinterpret_cast<LPARAM>(&faces), 0);
  ReleaseDC(nullptr, dc);
  return faces;
}

class Win32FormPeer;

class Win32ControlPeer final : public ControlPeer {
 public:
  Win32ControlPeer(HWND hwnd, ControlKind kind, Win32FormPeer& form)
      : hwnd_(hwnd), kind_(kind), form_(form) {}
  ~Win32ControlPeer() override {
    DestroyWindow(hwnd_);
    if (hfont_) DeleteObject(hfont_);
  }
  Win32ControlPeer(const Win32ControlPeer&) = delete;
  Win32ControlPeer& operator=(const Win32ControlPeer&) = delete;

  HWND Handle() const { return hwnd_; }

  void SetBounds(int left, int top, int width, int height) override {
    left_ = Scaled(left), top_ = Scaled(top), layoutWidth_ = Scaled(width);
    MoveWindow(hwnd_, left_, top_, layoutWidth_, Scaled(height), TRUE);
    FitLabel(Text());
  }
  void SetCaption(const std::string& caption) override {
    const std::wstring text = Widen(caption);
    // A label takes the size of its new text before the text is set, and is
    // then drawn anew as a whole: the static control draws a new text at
    // once within its old size, and growing it afterwards drew only what it
    // uncovered (the prompt after a run lacked its "ン", where "変換中．．．"
    // had ended).
    FitLabel(text);
    SetWindowTextW(hwnd_, text.c_str());
    if (kind_ == ControlKind::Label) InvalidateRect(hwnd_, nullptr, TRUE);
  }
  void SetEnabled(bool enabled) override;
  bool Focused() override;
  void SetFocus() override;
  void SetFont(const FontSpec& font) override {
    font_ = font;
    ApplyFont();
  }
  void SetProgress(int min, int max, int position) override {
    if (kind_ != ControlKind::ProgressBar) return;
    SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min), static_cast<LPARAM>(max));
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }

  const std::optional<FontSpec>& Font() const { return font_; }
  int LayoutWidth() const { return layoutWidth_; }
  std::wstring Text() const {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(hwnd_, text.data(), static_cast<int>(text.size()))));
    return text;
  }
  // The width of `text`, the control's, in its font drawn in `face` instead.
  int TextWidthIn(const std::wstring& face, const std::wstring& text) const {
    HFONT font = CreateFontIn(*font_, face);
    const int width = TextExtent(hwnd_, font, text).cx;
    DeleteObject(font);
    return width;
  }
  // Makes the control's font anew, in the face that stands in for its own.
  void ApplyFont();

 private:
  // A label sizes itself to its text in its font, as the class library's
  // labels do; the layout's width was measured with the layout's font.
  void FitLabel(const std::wstring& text) {
    if (kind_ != ControlKind::Label) return;
    const SIZE extent = TextExtent(hwnd_, hfont_ ? hfont_ : GetStockObject(DEFAULT_GUI_FONT), text);
    if (extent.cx > 0) {
      SetWindowPos(hwnd_, nullptr, left_, top_, extent.cx, extent.cy,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
    }
  }

  HWND hwnd_;
  ControlKind kind_;
  Win32FormPeer& form_;
  std::optional<FontSpec> font_;
  HFONT hfont_ = nullptr;
  int left_ = 0, top_ = 0, layoutWidth_ = 0;
};

class Win32FormPeer final : public FormPeer {
 public:
  explicit Win32FormPeer(std::function<void()> onCloseRequest)
      : onCloseRequest_(std::move(onCloseRequest)) {
    hwnd_ = CreateWindowExW(0, kFormClass, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 200, 100,
                            nullptr, nullptr, Instance(), this);
  }
  ~Win32FormPeer() override {
    controls_.clear();
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
  Win32FormPeer(const Win32FormPeer&) = delete;
  Win32FormPeer& operator=(const Win32FormPeer&) = delete;

  HWND Handle() const { return hwnd_; }

  std::unique_ptr<ControlPeer> CreateControl(ControlKind kind,
                                             std::function<void()> onClick) override {
    const int id = nextId_++;
    const wchar_t* windowClass = kind == ControlKind::Label    ? L"STATIC"
                                 : kind == ControlKind::Button ? L"BUTTON"
                                                               : PROGRESS_CLASSW;
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (kind == ControlKind::Label) style |= SS_LEFT | SS_NOPREFIX;
    if (kind == ControlKind::Button) style |= BS_PUSHBUTTON | WS_TABSTOP;
    HWND child =
        CreateWindowExW(0, windowClass, L"", style, 0, 0, 10, 10, hwnd_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    auto peer = std::make_unique<Win32ControlPeer>(child, kind, *this);
    if (kind == ControlKind::Button) {
      clicks_[id] = std::move(onClick);
      SetWindowSubclass(child, ButtonProc, 0, 0);
    }
    controls_.push_back(peer.get());
    return peer;
  }

  void SetStyle(const FormStyle& style) override {
    style_ = style;
    DWORD windowStyle = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (style.SystemMenu) windowStyle |= WS_SYSMENU;
    if (style.Minimize) windowStyle |= WS_MINIMIZEBOX;
    if (style.Maximize) windowStyle |= WS_MAXIMIZEBOX;
    if (style.Sizeable) windowStyle |= WS_THICKFRAME;
    SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(windowStyle));
    // The outer size that gives exactly the layout's client area.
    RECT frame{0, 0, Scaled(style.ClientWidth), Scaled(style.ClientHeight)};
    AdjustWindowRectEx(&frame, windowStyle, FALSE, 0);
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_NOACTIVATE);
  }

  void SetIcon(const IconImage&) override {
    // The window class carries the MAINICON resource already.
  }

  void SetTabOrder(const std::vector<ControlPeer*>& order) override {
    HWND previous = HWND_TOP;
    for (ControlPeer* peer : order) {
      HWND child = static_cast<Win32ControlPeer*>(peer)->Handle();
      SetWindowPos(child, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      previous = child;
    }
    for (Win32ControlPeer* control : controls_) {
      const bool listed = std::find(order.begin(), order.end(), control) != order.end();
      LONG_PTR style = GetWindowLongPtrW(control->Handle(), GWL_STYLE);
      style = listed ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
      SetWindowLongPtrW(control->Handle(), GWL_STYLE, style);
    }
    firstFocus_ = order.empty() ? nullptr : static_cast<Win32ControlPeer*>(order.front())->Handle();
  }

  bool ControlFocused() override {
    HWND focus = GetFocus();
    return (focus && IsChild(hwnd_, focus)) || (!Active() && focusOnActivation_);
  }

  bool Active() const { return GetActiveWindow() == hwnd_; }

  // The face a control's font is drawn in: the stand-in for a face the
  // system lacks, else the font's own.
  std::wstring FaceFor(const FontSpec& font) const {
    std::wstring face = Widen(font.Name);
    const auto standIn = standIns_.find({face, font.Charset});
    return standIn == standIns_.end() ? face : standIn->second;
  }
  // The control that takes the focus when the window is next activated.
  HWND& FocusOnActivation() { return focusOnActivation_; }

  void Show() override {
    ReplaceMissingFaces();
    RECT r{};
    GetWindowRect(hwnd_, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    int left = Scaled(style_.Left), top = Scaled(style_.Top);
    if (style_.DesktopCenter) {
      // The desktop is the area of all monitors together.
      left = std::max(0, (GetSystemMetrics(SM_CXVIRTUALSCREEN) - width) / 2);
      top = std::max(0, (GetSystemMetrics(SM_CYVIRTUALSCREEN) - height) / 2);
    }
    SetWindowPos(hwnd_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    UpdateWindow(hwnd_);
    if (firstFocus_) ::SetFocus(firstFocus_);
  }

  void SetBounds(int, int, int, int) override {}
  void SetCaption(const std::string& caption) override {
    SetWindowTextW(hwnd_, Widen(caption).c_str());
  }
  void SetEnabled(bool enabled) override { EnableWindow(hwnd_, enabled); }
  void SetFont(const FontSpec&) override {}
  void SetProgress(int, int, int) override {}
  bool Focused() override { return false; }
  void SetFocus() override { SetActiveWindow(hwnd_); }

  // The focused button is the default one, drawn so and pressed by Enter
  // (and keypad Enter), as in the system's dialogs: the dialog manager
  // sends Enter to the focused control that says it is a default button.
  static LRESULT CALLBACK ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR) {
    switch (message) {
      case WM_SETFOCUS:
        SendMessageW(hwnd, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        break;
      case WM_KILLFOCUS:
        SendMessageW(hwnd, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        break;
      case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, ButtonProc, 0);
        break;
      default:
        break;
    }
    return DefSubclassProc(hwnd, message, wParam, lParam);
  }

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32FormPeer*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self) {
      switch (message) {
        case WM_COMMAND:
          if (HIWORD(wParam) == BN_CLICKED) {
            auto click = self->clicks_.find(LOWORD(wParam));
            if (click != self->clicks_.end() && click->second) click->second();
            return 0;
          }
          break;
        case WM_CTLCOLORSTATIC:
          return StaticColour(wParam);
        case WM_CLOSE:
          self->onCloseRequest_();
          return 0;  // the form decides; its destructor destroys the window
        case WM_ACTIVATE:
          if (KeepFocusAcrossActivation(hwnd, wParam, self->focusOnActivation_)) return 0;
          break;
        default:
          break;
      }
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

 private:
  static constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

  // A face that the layout names and the system lacks would be drawn in
  // whatever face the system falls back to, which may be wider than the
  // layout (the prompt then runs off the window's edge). The controls of
  // such a face take instead the face of the same character set whose
  // texts, measured, fit their controls' widths in the layout best.
  void ReplaceMissingFaces() {
    std::map<std::pair<std::wstring, int>, std::vector<Win32ControlPeer*>> users;
    for (Win32ControlPeer* control : controls_) {
      if (const auto& font = control->Font()) {
        users[{Widen(font->Name), font->Charset}].push_back(control);
      }
    }
    for (const auto& [key, controls] : users) {
      if (standIns_.count(key) || SystemHasFace(key.first, key.second)) continue;
      // Every face measures the same texts: each is asked of its window once.
      std::vector<std::pair<const Win32ControlPeer*, std::wstring>> texts;
      for (const Win32ControlPeer* control : controls) {
        if (std::wstring text = control->Text(); !text.empty())
          texts.emplace_back(control, std::move(text));
      }
      const std::vector<std::wstring> faces = FacesFor(key.second);
      std::vector<std::vector<TextFit>> fits;
      for (const std::wstring& face : faces) {
        std::vector<TextFit>& fit = fits.emplace_back();
        for (const auto& [control, text] : texts)
          fit.push_back({control->TextWidthIn(face, text), control->LayoutWidth()});
      }
      const std::optional<std::size_t> best = BestStandIn(fits);
      if (!best) continue;
      standIns_[key] = faces[*best];
      for (Win32ControlPeer* control : controls) control->ApplyFont();
    }
  }

  std::function<void()> onCloseRequest_;
  HWND hwnd_ = nullptr;
  HWND firstFocus_ = nullptr;
  HWND focusOnActivation_ = nullptr;
  std::map<std::pair<std::wstring, int>, std::wstring> standIns_;  // by face and character set
  FormStyle style_;
  int nextId_ = 100;
  std::map<int, std::function<void()>> clicks_;
  std::vector<Win32ControlPeer*> controls_;
};

void Win32ControlPeer::ApplyFont() {
  HFONT created = CreateFontIn(*font_, form_.FaceFor(*font_));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(created), TRUE);
  if (hfont_) DeleteObject(hfont_);
  hfont_ = created;
  FitLabel(Text());
}

void Win32ControlPeer::SetEnabled(bool enabled) {
  // A disabled control loses the focus, also the one kept for activation.
  if (!enabled && form_.FocusOnActivation() == hwnd_) form_.FocusOnActivation() = nullptr;
  EnableWindow(hwnd_, enabled);
}

bool Win32ControlPeer::Focused() {
  return GetFocus() == hwnd_ || (!form_.Active() && form_.FocusOnActivation() == hwnd_);
}

void Win32ControlPeer::SetFocus() {
  if (form_.Active()) {
    ::SetFocus(hwnd_);
  } else {
    form_.FocusOnActivation() = hwnd_;
  }
}

// Watches the one message box that MessageBoxW shows meanwhile on this
// thread: widens it for its caption, as the GTK build's boxes are, and
// tells how the user closed it. The system's box is as wide as its text
// and buttons, so that a short text left the caption "Project1" as "P...".
class BoxWatch {
 public:
  BoxWatch(std::wstring caption, const LOGFONTW& captionFont, RECT work)
      : caption_(std::move(caption)), captionFont_(captionFont), work_(work) {
    previous_ = std::exchange(current_, this);
    hook_ = SetWindowsHookExW(WH_CBT, CbtProc, nullptr, GetCurrentThreadId());
  }
  ~BoxWatch() {
    if (hook_) UnhookWindowsHookEx(hook_);
    current_ = previous_;
  }
  BoxWatch(const BoxWatch&) = delete;
  BoxWatch& operator=(const BoxWatch&) = delete;

  BoxAnswer Answer() const { return answer_; }

 private:
  // The box, the first dialog window created meanwhile, is watched from
  // its start.
  static LRESULT CALLBACK CbtProc(int code, WPARAM wParam, LPARAM lParam) {
    BoxWatch* self = current_;
    if (code == HCBT_CREATEWND && self && !self->box_) {
      HWND window = reinterpret_cast<HWND>(wParam);
      wchar_t windowClass[8] = {};
      GetClassNameW(window, windowClass, 8);
      if (lstrcmpW(windowClass, L"#32770") == 0) {
        self->box_ = window;
        SetWindowSubclass(window, BoxProc, 0, reinterpret_cast<DWORD_PTR>(self));
      }
    }
    return CallNextHookEx(self ? self->hook_ : nullptr, code, wParam, lParam);
  }

  // The box lays itself out as it initialises; then it is widened. Escape
  // and the close button both reach it as IDCANCEL, even where it has no
  // button of that name; OK and Enter as IDOK.
  static LRESULT CALLBACK BoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                  DWORD_PTR data) {
    auto* self = reinterpret_cast<BoxWatch*>(data);
    if (message == WM_INITDIALOG) {
      const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
      self->FitCaption();
      return result;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) self->answer_ = BoxAnswer::Closed;
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) self->answer_ = BoxAnswer::Ok;
    if (message == WM_NCDESTROY) RemoveWindowSubclass(hwnd, BoxProc, 0);
    return DefSubclassProc(hwnd, message, wParam, lParam);
  }

  // As wide as the caption's text, with room for the frame's icon and
  // three buttons as a window manager may draw them, and at least as wide
  // as the GTK build's boxes; centred in the work area again, its OK button
  // in the middle.
  void FitCaption() {
    HFONT font = CreateFontIndirectW(&captionFont_);
    const int text = TextExtent(nullptr, font, caption_).cx;
    DeleteObject(font);
    const int frame = 2 * (GetSystemMetrics(SM_CXFIXEDFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER));
    const int needed =
        std::min(std::max(text + 4 * GetSystemMetrics(SM_CXSIZE), Scaled(204)) + frame,
                 static_cast<int>(work_.right - work_.left));
    RECT box{};
    GetWindowRect(box_, &box);
    const int grown = needed - (box.right - box.left);
    if (grown <= 0) return;
    SetWindowPos(box_, nullptr, work_.left + (work_.right - work_.left - needed) / 2, box.top,
                 needed, box.bottom - box.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (HWND ok = GetDlgItem(box_, IDOK)) {
      RECT button{};
      GetWindowRect(ok, &button);
      MapWindowPoints(nullptr, box_, reinterpret_cast<POINT*>(&button), 2);
      SetWindowPos(ok, nullptr, button.left + grown / 2, button.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }

  static inline BoxWatch* current_ = nullptr;
  BoxWatch* previous_ = nullptr;
  HHOOK hook_ = nullptr;
  HWND box_ = nullptr;
  std::wstring caption_;
  LOGFONTW captionFont_;
  RECT work_;
  BoxAnswer answer_ = BoxAnswer::Ok;
};

class Win32Backend final : public Backend {
 public:
  Win32Backend() {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterFormWindowClass(kFormClass, Win32FormPeer::WindowProc);
  }

  std::unique_ptr<FormPeer> CreateForm(std::function<void()> onCloseRequest) override {
    auto form = std::make_unique<Win32FormPeer>(std::move(onCloseRequest));
    if (!mainWindow_) mainWindow_ = form->Handle();
    return form;
  }

  void RunMessageLoop() override {
    if (quitRequested_) return;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
  }
  void QuitMessageLoop() override {
    quitRequested_ = true;
    PostQuitMessage(0);
  }
  void ProcessMessages() override {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Recorded and left for the main loop, which ends on it.
        quitRequested_ = true;
        PostQuitMessage(static_cast<int>(msg.wParam));
        return;
      }
      Dispatch(msg);
    }
  }

  std::optional<std::string> RunOpenDialog(const OpenDialogRequest& request) override {
    std::wstring filter;
    for (const auto& [description, patterns] : request.Filters) {
      filter += Widen(description);
      filter += L'\0';
      filter += Widen(patterns);
      filter += L'\0';
    }
    filter += L'\0';
    std::wstring file = Widen(request.FileName);
    file.resize(32768, L'\0');
    const std::wstring initialDir = Widen(request.InitialDir);
    const std::wstring title = Widen(request.Title);
    const std::wstring defaultExt = Widen(request.DefaultExt);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = mainWindow_ && IsWindow(mainWindow_) ? mainWindow_ : nullptr;
    ofn.hInstance = Instance();
    ofn.lpstrFilter = request.Filters.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(request.FilterIndex);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.Flags = OFN_EXPLORER;
    if (request.HideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
    if (request.PathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
    if (request.FileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
    if (request.EnableSizing) ofn.Flags |= OFN_ENABLESIZING;
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    return Narrow(file.c_str());
  }

  BoxAnswer ShowBox(const std::string& text, const std::string& caption, BoxIcon icon) override {
    const RECT work = WorkArea();
    const int workWidth = static_cast<int>(work.right - work.left);
    const int workHeight = static_cast<int>(work.bottom - work.top);
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // No wider and no taller than the work area: a long name is broken, or
    // cut in the middle. The system's box breaks its text again where it
    // is wider than the box lays text out: 176 dialog units (quarters of
    // the font's mean character) in Wine's, more in Windows' own; lines
    // that narrow stay as they are everywhere.
    HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
    const auto width = [font](std::string_view line) {
      return static_cast<int>(TextExtent(nullptr, font, Widen(std::string(line))).cx);
    };
    const int meanCharacter =
        (width("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    const int boxLine = MulDiv(176, meanCharacter, 4);
    const int lineHeight = std::max(1, static_cast<int>(TextExtent(nullptr, font, L"Ag").cy));
    const int iconRoom = icon == BoxIcon::Error ? GetSystemMetrics(SM_CXICON) + Scaled(24) : 0;
    const std::string fitted = FitBoxText(
        text, width, std::max(Scaled(180), std::min(boxLine, workWidth - Scaled(64) - iconRoom)),
        std::max(1, (workHeight - Scaled(160)) / lineHeight));
    DeleteObject(font);

    BoxWatch watch(Widen(caption), metrics.lfCaptionFont, work);
    // No owner: the box is centred on the screen; task-modal, so the
    // program's windows take no input meanwhile.
    MessageBoxW(nullptr, Widen(fitted).c_str(), Widen(caption).c_str(),
                MB_OK | MB_TASKMODAL | (icon == BoxIcon::Error ? MB_ICONERROR : 0));
    return watch.Answer();
  }

  void Beep(unsigned type) override { ::MessageBeep(type); }

  std::string ExecutablePath() override { return platform::RunningExecutablePath(); }

 private:
  // The work area of the monitor that shows the main window, or else of
  // the primary one.
  RECT WorkArea() const {
    HMONITOR monitor = mainWindow_ && IsWindow(mainWindow_)
                           ? MonitorFromWindow(mainWindow_, MONITOR_DEFAULTTOPRIMARY)
                           : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
      SystemParametersInfoW(SPI_GETWORKAREA, 0, &info.rcWork, 0);
    return info.rcWork;
  }

  void Dispatch(MSG& msg) {
    if (mainWindow_ && IsWindow(mainWindow_) && IsDialogMessageW(mainWindow_, &msg)) return;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  HWND mainWindow_ = nullptr;
  bool quitRequested_ = false;
};

}  // namespace

std::unique_ptr<Backend> CreatePlatformBackend() { return std::make_unique<Win32Backend>(); }

}  // namespace vcl
