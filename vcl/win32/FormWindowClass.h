// What every form's window shares: its window class (the application's
// icon, the MAINICON resource, else the system's; the arrow; the dialog
// colour behind it) and the messages each form handles alike.
#pragma once

#include <windows.h>

#include <utility>

namespace vcl {

inline void RegisterFormWindowClass(const wchar_t* name, WNDPROC procedure) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, L"MAINICON");
  if (!windowClass.hIcon)
    windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = name;
  RegisterClassExW(&windowClass);
}

// Static texts are drawn on the dialog colour behind them.
inline LRESULT StaticColour(WPARAM deviceContext) {
  SetBkMode(reinterpret_cast<HDC>(deviceContext), TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

// WM_ACTIVATE: the focus stays with its control while another window is
// active, as in a dialog box; the system would give it to the form itself.
// `kept` is the form's own slot for the control. True when the focus was
// given back and the message is handled (the procedure returns 0).
inline bool KeepFocusAcrossActivation(HWND form, WPARAM wParam, HWND& kept) {
  if (LOWORD(wParam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus && IsChild(form, focus)) kept = focus;
    return false;
  }
  HWND focus = std::exchange(kept, nullptr);
  // Not while minimised (HIWORD): a minimised window takes no focus.
  if (!focus || HIWORD(wParam) || !IsWindow(focus) || !IsWindowEnabled(focus)) return false;
  ::SetFocus(focus);
  return true;
}

}  // namespace vcl
