// Measures the window's prompt where it is drawn, for the Wine script:
// finds the program's form (window class "TForm") and its label, which
// sizes itself to its text in its font, and says whether the label ends
// inside the form's client area. Exit status 0 when it does, 1 when the
// text runs past the window's edge, 2 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <string>

int main() {
  HWND form = FindWindowW(L"TForm", nullptr);
  HWND label = form ? FindWindowExW(form, nullptr, L"Static", nullptr) : nullptr;
  if (!label) {
    std::fprintf(stderr, "window_probe: no form with a label\n");
    return 2;
  }
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
  char utf8[512] = {};
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8, sizeof utf8, nullptr, nullptr);
  RECT client{}, bounds{};
  GetClientRect(form, &client);
  GetWindowRect(label, &bounds);
  MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&bounds), 2);
  std::printf("window_probe: \"%s\" from %ld to %ld; the client area ends at %ld\n", utf8,
              bounds.left, bounds.right, client.right);
  return bounds.right <= client.right ? 0 : 1;
}
