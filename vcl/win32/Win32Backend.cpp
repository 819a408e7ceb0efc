// The class library drawn with Win32: a top-level window with STATIC,
// BUTTON and msctls_progress32 children, GetOpenFileNameW and MessageBoxW.
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Process.h"
#include "platform/win32/Wide.h"
#include "vcl/Backend.h"
#include "vcl/StandInFace.h"

namespace vcl {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

constexpr wchar_t kFormClass[] = L"TForm";

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

HFONT CreateFontIn(const FontSpec& font, const std::wstring& face) {
  return CreateFontW(font.height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, font.italic,
                     font.underline, font.strikeOut, static_cast<DWORD>(font.charset),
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
  probe.charset = charset;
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
    left_ = left, top_ = top, layoutWidth_ = width;
    MoveWindow(hwnd_, left, top, width, height, TRUE);
    FitLabel();
  }
  void SetCaption(const std::string& caption) override {
    SetWindowTextW(hwnd_, Widen(caption).c_str());
    FitLabel();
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
  void FitLabel() {
    if (kind_ != ControlKind::Label) return;
    const SIZE extent =
        TextExtent(hwnd_, hfont_ ? hfont_ : GetStockObject(DEFAULT_GUI_FONT), Text());
    if (extent.cx > 0) MoveWindow(hwnd_, left_, top_, extent.cx, extent.cy, TRUE);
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
    if (kind == ControlKind::Button) clicks_[id] = std::move(onClick);
    controls_.push_back(peer.get());
    return peer;
  }

  void SetStyle(const FormStyle& style) override {
    style_ = style;
    DWORD windowStyle = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (style.systemMenu) windowStyle |= WS_SYSMENU;
    if (style.minimize) windowStyle |= WS_MINIMIZEBOX;
    if (style.maximize) windowStyle |= WS_MAXIMIZEBOX;
    if (style.sizeable) windowStyle |= WS_THICKFRAME;
    SetWindowLongPtrW(hwnd_, GWL_STYLE, static_cast<LONG_PTR>(windowStyle));
    // The outer size that gives exactly the layout's client area.
    RECT frame{0, 0, style.clientWidth, style.clientHeight};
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
    std::wstring face = Widen(font.name);
    const auto standIn = standIns_.find({face, font.charset});
    return standIn == standIns_.end() ? face : standIn->second;
  }
  // The control that takes the focus when the window is next activated.
  HWND& FocusOnActivation() { return focusOnActivation_; }

  void Show() override {
    ReplaceMissingFaces();
    RECT r{};
    GetWindowRect(hwnd_, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    int left = style_.left, top = style_.top;
    if (style_.desktopCenter) {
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
          SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
          return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        case WM_CLOSE:
          self->onCloseRequest_();
          return 0;  // the form decides; its destructor destroys the window
        case WM_ACTIVATE:
          // The focus stays with its control while another window is active,
          // as in a dialog box; the system would give it to the form itself.
          if (LOWORD(wParam) == WA_INACTIVE) {
            HWND focus = GetFocus();
            if (focus && IsChild(hwnd, focus)) self->focusOnActivation_ = focus;
          } else if (HWND focus = std::exchange(self->focusOnActivation_, nullptr);
                     focus && IsWindowEnabled(focus) && !HIWORD(wParam)) {
            ::SetFocus(focus);
            return 0;
          }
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
        users[{Widen(font->name), font->charset}].push_back(control);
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
  FitLabel();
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

class Win32Backend final : public Backend {
 public:
  Win32Backend() {
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = Win32FormPeer::WindowProc;
    windowClass.hInstance = Instance();
    windowClass.hIcon = LoadIconW(Instance(), L"MAINICON");
    if (!windowClass.hIcon)
      windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kFormClass;
    RegisterClassExW(&windowClass);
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
    for (const auto& [description, patterns] : request.filters) {
      filter += Widen(description);
      filter += L'\0';
      filter += Widen(patterns);
      filter += L'\0';
    }
    filter += L'\0';
    std::wstring file = Widen(request.fileName);
    file.resize(32768, L'\0');
    const std::wstring initialDir = Widen(request.initialDir);
    const std::wstring title = Widen(request.title);
    const std::wstring defaultExt = Widen(request.defaultExt);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = mainWindow_ && IsWindow(mainWindow_) ? mainWindow_ : nullptr;
    ofn.hInstance = Instance();
    ofn.lpstrFilter = request.filters.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(request.filterIndex);
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.Flags = OFN_EXPLORER;
    if (request.hideReadOnly) ofn.Flags |= OFN_HIDEREADONLY;
    if (request.pathMustExist) ofn.Flags |= OFN_PATHMUSTEXIST;
    if (request.fileMustExist) ofn.Flags |= OFN_FILEMUSTEXIST;
    if (request.enableSizing) ofn.Flags |= OFN_ENABLESIZING;
    if (!GetOpenFileNameW(&ofn)) return std::nullopt;
    return Narrow(file.c_str());
  }

  BoxAnswer ShowBox(const std::string& text, const std::string& caption, BoxIcon icon) override {
    // No owner: the box is centred on the screen; task-modal, so the
    // program's windows take no input meanwhile.
    MessageBoxW(nullptr, Widen(text).c_str(), Widen(caption).c_str(),
                MB_OK | MB_TASKMODAL | (icon == BoxIcon::Error ? MB_ICONERROR : 0));
    return BoxAnswer::Ok;
  }

  void Beep(unsigned type) override { ::MessageBeep(type); }

  std::string ExecutablePath() override { return platform::RunningExecutablePath(); }

 private:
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
