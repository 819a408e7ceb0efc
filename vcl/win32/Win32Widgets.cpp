// The controls of a sizeable window drawn with Win32: a top-level window
// with a menu, the common controls' virtual list view (LVS_OWNERDATA: the
// rows' texts are asked for with LVN_GETDISPINFO as they are drawn), EDIT,
// msctls_trackbar32 and msctls_statusbar32, and the folder dialog of the
// shell. Layout pixels are 96 to the inch, made the screen's own here.
#include <windows.h>
// after windows.h
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Wide.h"
#include "vcl/Widgets.h"
#include "vcl/win32/FormWindowClass.h"

namespace vcl {
namespace {

using platform::win32::Narrow;
using platform::win32::Widen;

constexpr wchar_t kFormClass[] = L"TSizeableForm";
constexpr wchar_t kMessageClass[] = L"TSizeableFormMessages";
// Both are in the WM_APP range, which neither Windows nor the common controls use for their own
// messages. kRunTask goes to the backend's message window and kActivate to a form.
constexpr UINT kRunTask = WM_APP + 1;
constexpr UINT kActivate = WM_APP + 2;
// A menu item's command is kMenuBase plus its Id, so Id 7 travels as 1007. WM_COMMAND takes 1000
// to 2999 for menu items, so an Id must stay within 0 to 1999 or it would run into the controls'
// ids.
constexpr int kMenuBase = 1000;  // menu ids; IDOK and IDCANCEL stay the dialog manager's
constexpr int kChildBase = 3000;

HINSTANCE Instance() { return GetModuleHandleW(nullptr); }

// The screen's pixels per inch; the program declares itself aware of them,
// so the system leaves the scaling to it.
int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
  ReleaseDC(nullptr, dc);
  return dpi > 0 ? dpi : 96;
}

// MulDiv rounds to the nearest pixel. At 120 dpi a layout width of 100 becomes 125 and Unscale
// gives 100 again, while 10 becomes 13 (12.5 rounded) and also comes back as 10.
int Scale(int layout) { return MulDiv(layout, ScreenDpi(), 96); }
int Unscale(int pixels) { return MulDiv(pixels, 96, ScreenDpi()); }

// Whether text in `font` shows Japanese: the face has glyphs of its own
// for kana and kanji. (A Windows in another language links a Japanese face
// to its message font; Wine in a locale that is not Japanese does not, and
// an entry's name would show as boxes.)
bool ShowsJapanese(const LOGFONTW& font) {
  HFONT made = CreateFontIndirectW(&font);
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, made);
  WORD glyphs[2] = {};
  // With this flag a character the face lacks comes back as 0xFFFF; otherwise it would get the
  // index of the face's default glyph and look present.
  const DWORD found = GetGlyphIndicesW(dc, L"\u3042\u58F0", 2, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
  // The font must be out of the device context before DeleteObject, because GDI does not delete an
  // object that is still selected.
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  DeleteObject(made);
  return found == 2 && glyphs[0] != 0xFFFF && glyphs[1] != 0xFFFF;
}

// The first outline face: bitmap faces lack glyphs such as '_' at small sizes.
int CALLBACK FirstFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM found) {
  // Returning 1 asks for the next face and 0 ends the enumeration, so the string receives the
  // first match and stays empty when no face fits.
  if (font->lfFaceName[0] == L'@' || !(type & TRUETYPE_FONTTYPE)) return 1;  // vertical, bitmap
  *reinterpret_cast<std::wstring*>(found) = font->lfFaceName;
  return 0;
}

// The system's message font, in a face that shows Japanese: its own, or
// the first Japanese face the system has.
LOGFONTW MessageFont() {
  NONCLIENTMETRICSW metrics{};
  // The system reads cbSize to know which layout of the structure it is given, so it has to be set
  // before the call.
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  LOGFONTW font = metrics.lfMessageFont;
  if (ShowsJapanese(font)) return font;
  LOGFONTW query{};
  // With the face name left empty, the enumeration covers every face that offers this character
  // set.
  query.lfCharSet = SHIFTJIS_CHARSET;
  std::wstring face;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &query, FirstFace, reinterpret_cast<LPARAM>(&face), 0);
  ReleaseDC(nullptr, dc);
  // lfFaceName holds LF_FACESIZE characters including the terminator, so a name that fills it
  // entirely is not taken. Just the face changes: height and weight stay those of the message
  // font. With no face found, the message font is returned as it is.
  if (!face.empty() && face.size() < LF_FACESIZE) {
    std::copy(face.begin(), face.end(), font.lfFaceName);
    font.lfFaceName[face.size()] = L'\0';
  }
  return font;
}

std::string WindowText(HWND hwnd) {
  // The reported length leaves out the terminator, hence the one extra character. For "abc" the
  // buffer has 4, GetWindowTextW returns 3, and the resize drops the terminator from the string.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return Narrow(text);
}

class Win32WidgetForm;

// Owns one child window: destroying the peer destroys the window, and copying is forbidden so that
// no two peers hold the same handle. The form passes a control's messages on through Command,
// Notify and Scrolled, which do nothing here, so a subclass overrides just those it needs. Bounds
// come in as layout pixels and are scaled on the way to Windows.
class Win32Child : public virtual ControlPeer {
 public:
  explicit Win32Child(HWND hwnd) : hwnd_(hwnd) {}
  ~Win32Child() override { DestroyWindow(hwnd_); }
  Win32Child(const Win32Child&) = delete;
  Win32Child& operator=(const Win32Child&) = delete;

  HWND Handle() const { return hwnd_; }
  void SetBounds(int left, int top, int width, int height) override {
    MoveWindow(hwnd_, Scale(left), Scale(top), Scale(width), Scale(height), TRUE);
  }
  void SetCaption(const std::string& caption) override {
    SetWindowTextW(hwnd_, Widen(caption).c_str());
    // A label is drawn anew whole: the old text's pixels go with it.
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  void SetEnabled(bool enabled) override { EnableWindow(hwnd_, enabled); }
  void SetFont(const FontSpec&) override {}  // the system's message font, set on creation
  void SetProgress(int min, int max, int position) override {
    // The range goes first because the bar holds the position within its current range: with the
    // old range 0 to 100, a position of 300 meant for a new range of 0 to 500 would stop at 100.
    SendMessageW(hwnd_, PBM_SETRANGE32, static_cast<WPARAM>(min), static_cast<LPARAM>(max));
    SendMessageW(hwnd_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
  }
  bool Focused() override { return GetFocus() == hwnd_; }
  void SetFocus() override { ::SetFocus(hwnd_); }

  // The form's notifications for this control.
  virtual void Command(WORD) {}
  // What this returns becomes the result of WM_NOTIFY; 0 lets the control carry on with its
  // default behaviour.
  virtual LRESULT Notify(NMHDR*) { return 0; }
  virtual void Scrolled() {}

 protected:
  HWND hwnd_;
};

// Serves labels, buttons and progress bars alike. The click handler may be empty, which is why
// Command tests it.
class Win32PlainChild final : public Win32Child {
 public:
  Win32PlainChild(HWND hwnd, std::function<void()> onClick)
      : Win32Child(hwnd), onClick_(std::move(onClick)) {}
  void Command(WORD code) override {
    if (code == BN_CLICKED && onClick_) onClick_();
  }

 private:
  std::function<void()> onClick_;
};

class Win32StatusBar final : public Win32Child {
 public:
  using Win32Child::Win32Child;
  void SetCaption(const std::string& caption) override {
    // SB_SIMPLEID addresses the single text shown in simple mode, which CreateStatusBar switches
    // on. The widened string is a temporary, but SendMessageW returns before it is destroyed.
    SendMessageW(hwnd_, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(Widen(caption).c_str()));
  }
};

// The control holds the number of rows, their selection and the columns, but no cell text. Notify
// turns its notifications into the callbacks in events_, each of which may be empty. As cells are
// read while painting, events_.Text has to answer for every row below the count last given to
// SetRowCount.
class Win32ListView final : public Win32Child, public ListViewPeer {
 public:
  Win32ListView(HWND hwnd, ListViewEvents events) : Win32Child(hwnd), events_(std::move(events)) {
    ListView_SetExtendedListViewStyle(
        hwnd_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_HEADERDRAGDROP);
  }

  void SetColumns(const std::vector<ListColumn>& columns) override {
    // Deleting column 0 moves the others down, so this repeats until the control reports that none
    // is left.
    while (ListView_DeleteColumn(hwnd_, 0)) {
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
      // LVCOLUMNW wants a pointer to writable text, so the caption needs a buffer of its own that
      // lives until the insertion is done.
      std::wstring caption = Widen(columns[i].Caption);
      LVCOLUMNW column{};
      column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
      column.fmt = columns[i].RightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT;
      column.cx = Scale(columns[i].Width);
      column.pszText = caption.data();
      // The subitem number is what later notifications report as the column. It stays the caller's
      // index even after the user has dragged the headers into another order.
      column.iSubItem = static_cast<int>(i);
      ListView_InsertColumn(hwnd_, static_cast<int>(i), &column);
    }
    columns_ = static_cast<int>(columns.size());
  }
  void SetSortIndicator(int column, bool ascending) override {
    HWND header = ListView_GetHeader(hwnd_);
    // Both arrows are taken off every header before one is set, so at most one column shows an
    // arrow. A column outside the range, such as -1, leaves none.
    for (int i = 0; i < columns_; ++i) {
      HDITEMW item{};
      item.mask = HDI_FORMAT;
      // HDI_FORMAT writes the whole format back, so the current one is read first; otherwise the
      // alignment and the flag that shows the caption would be lost.
      Header_GetItem(header, i, &item);
      item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
      if (i == column) item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
      Header_SetItem(header, i, &item);
    }
  }
  void SetRowCount(int count) override {
    // An index of -1 means all rows. The state belongs to row numbers, not to what they show, so
    // without this the new contents would inherit the old selection. The change can raise
    // SelectionChanged before the new count is set.
    ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemCountEx(hwnd_, count, 0);
    // The count may be unchanged while the rows behind it differ, so the whole list is drawn again
    // and its texts are asked for anew.
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  std::vector<int> SelectedRows() override {
    std::vector<int> rows;
    // The search starts after the row it is given, so -1 begins at the top. Rows come out in
    // ascending order, and the result is empty when nothing is selected.
    for (int row = ListView_GetNextItem(hwnd_, -1, LVNI_SELECTED); row >= 0;
         row = ListView_GetNextItem(hwnd_, row, LVNI_SELECTED)) {
      rows.push_back(row);
    }
    return rows;
  }
  // Gives -1 when no row has the focus.
  int CursorRow() override { return ListView_GetNextItem(hwnd_, -1, LVNI_FOCUSED); }
  void SelectRow(int row) override {
    // Everything is cleared first so that exactly the given row ends up selected. The row must be
    // a real index: the control would read -1 as all rows and select them all.
    ListView_SetItemState(hwnd_, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_SetItemState(hwnd_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // The mark is where a later Shift+click or Shift+arrow starts its range; without it the range
    // would begin at the row the user last clicked.
    ListView_SetSelectionMark(hwnd_, row);
    ListView_EnsureVisible(hwnd_, row, FALSE);
  }
  // Widths are in layout pixels and in the order of SetColumns, not in the order the headers are
  // shown, so they can be stored and used as column widths again.
  std::vector<int> ColumnWidths() override {
    std::vector<int> widths;
    for (int i = 0; i < columns_; ++i) widths.push_back(Unscale(ListView_GetColumnWidth(hwnd_, i)));
    return widths;
  }

  LRESULT Notify(NMHDR* header) override {
    switch (header->code) {
      case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
        // The control may ask for other things than text, and the buffer is its own, so all three
        // are checked before anything is written.
        if ((info->item.mask & LVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
          text_ = Widen(events_.Text ? events_.Text(info->item.iItem, info->item.iSubItem) : "");
          // cchTextMax counts the terminator: a buffer of 260 takes at most 259 characters, and
          // longer text is cut. An empty text writes just the terminator.
          const std::size_t n =
              std::min(text_.size(), static_cast<std::size_t>(info->item.cchTextMax - 1));
          std::copy_n(text_.c_str(), n, info->item.pszText);
          info->item.pszText[n] = L'\0';
        }
        return 0;
      }
      case LVN_COLUMNCLICK:
        if (events_.ColumnClick)
          events_.ColumnClick(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
        return 0;
      case LVN_ITEMCHANGED: {
        auto* change = reinterpret_cast<NMLISTVIEW*>(header);
        // The exclusive or leaves the bits that differ. From focused to focused and selected, the
        // selected bit remains and the event fires; a change in other state bits leaves nothing
        // and is ignored.
        if (((change->uNewState ^ change->uOldState) & (LVIS_SELECTED | LVIS_FOCUSED)) &&
            events_.SelectionChanged) {
          events_.SelectionChanged();
        }
        return 0;
      }
      // A list with LVS_OWNERDATA reports a range selected in one step, as with Shift+click, by
      // this single notification instead of one for each row.
      case LVN_ODSTATECHANGED:
        if (events_.SelectionChanged) events_.SelectionChanged();
        return 0;
      case NM_DBLCLK:
        if (events_.Activate) events_.Activate();
        return 0;
      case LVN_KEYDOWN: {
        const WORD key = reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey;
        if (key == VK_SPACE && events_.Space) events_.Space();
        // Ctrl+A chooses every row, as in GTK's list and the file manager.
        if (key == 'A' && GetKeyState(VK_CONTROL) < 0)
          ListView_SetItemState(hwnd_, -1, LVIS_SELECTED, LVIS_SELECTED);
        return 0;
      }
      default:
        return 0;
    }
  }
  // The form calls this for Enter, so that the key and a double click end in the same event.
  void Activate() {
    if (events_.Activate) events_.Activate();
  }

 private:
  ListViewEvents events_;
  std::wstring text_;  // the last cell's, which the control copies
  int columns_ = 0;
};

class Win32Edit final : public Win32Child, public EditPeer {
 public:
  // The edit is single-line, so it sends EN_CHANGE for text set by the program as well as for
  // typing. SetCaption therefore runs onChange before it returns, and a handler that sets the text
  // again must be ready to be re-entered.
  Win32Edit(HWND hwnd, std::function<void()> onChange)
      : Win32Child(hwnd), onChange_(std::move(onChange)) {}
  std::string Text() override { return WindowText(hwnd_); }
  void Command(WORD code) override {
    if (code == EN_CHANGE && onChange_) onChange_();
  }

  void SetCaption(const std::string& text) override { SetWindowTextW(hwnd_, Widen(text).c_str()); }

 private:
  std::function<void()> onChange_;
};

class Win32TrackBar final : public Win32Child, public TrackBarPeer {
 public:
  Win32TrackBar(HWND hwnd, std::function<void(int)> onUserMove)
      : Win32Child(hwnd), onUserMove_(std::move(onUserMove)) {}
  // The range always spans at least one step, and so do the page and line moves. A max of 250
  // gives pages of 25 and lines of 2; a max of 5 would give 0 for both by division and gets 1.
  // Just the second message redraws.
  void SetRange(int max) override {
    SendMessageW(hwnd_, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageW(hwnd_, TBM_SETRANGEMAX, TRUE, std::max(1, max));
    SendMessageW(hwnd_, TBM_SETPAGESIZE, 0, std::max(1, max / 10));
    SendMessageW(hwnd_, TBM_SETLINESIZE, 0, std::max(1, max / 100));
  }
  void SetPosition(int position) override {
    // Not while the user holds the thumb.
    if (GetCapture() != hwnd_) SendMessageW(hwnd_, TBM_SETPOS, TRUE, position);
  }
  // The position is read from the control because WM_HSCROLL carries 16 bits of it at most, and
  // that just for thumb moves. Setting the position by message sends no WM_HSCROLL, so SetPosition
  // does not come back here. onUserMove_ is called untested and must not be empty.
  void Scrolled() override { onUserMove_(static_cast<int>(SendMessageW(hwnd_, TBM_GETPOS, 0, 0))); }

 private:
  std::function<void(int)> onUserMove_;
};

// Builds the text shown beside a menu item; it has no part in recognising the key. Ctrl comes
// before Shift, as in "Ctrl+Shift+F3".
std::wstring KeyName(const ShortCut& key) {
  std::wstring name;
  if (key.Ctrl) name += L"Ctrl+";
  if (key.Shift) name += L"Shift+";
  switch (key.Key) {
    case ShortCut::Escape:
      return name + L"Esc";
    case ShortCut::Left:
      return name + L"Left";
    case ShortCut::Right:
      return name + L"Right";
    default:
      break;
  }
  // The function keys are consecutive, so F1 + 4 is shown as "F5".
  if (key.Key >= ShortCut::F1 && key.Key < ShortCut::F1 + 12)
    return name + L"F" + std::to_wstring(key.Key - ShortCut::F1 + 1);
  // TakeShortCut compares Key with a virtual-key code, and for letters and digits that code is the
  // character itself, upper case for letters.
  return name + static_cast<wchar_t>(key.Key);
}

// A hook procedure gets no pointer of the program's own, so KeyboardHook finds the forms here.
// Constructors add and destructors remove their form. There is no lock, so forms must be made and
// destroyed on the thread that runs the hook.
std::set<Win32WidgetForm*>& LiveForms() {
  static std::set<Win32WidgetForm*> forms;
  return forms;
}

// Owns the top-level window, its font and the registry that leads from a control id to its peer.
// Windows calls WindowProc, which finds the form through the window's user data and passes
// messages to the form's callbacks or to the control concerned. Controls belong to the caller; the
// form keeps plain pointers to them.
class Win32WidgetForm final : public WidgetFormPeer {
 public:
  explicit Win32WidgetForm(std::function<void()> onCloseRequest)
      : onCloseRequest_(std::move(onCloseRequest)) {
    // The last argument lets WindowProc learn the object at WM_NCCREATE, so messages sent during
    // creation already reach it. The members they use have their initial values by then.
    hwnd_ = CreateWindowExW(WS_EX_CONTROLPARENT, kFormClass, L"",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                            Scale(640), Scale(480), nullptr, nullptr, Instance(), this);
    const LOGFONTW font = MessageFont();
    // The font has to exist before the first control is made, since Child hands it to each one.
    // The controls do not own it.
    font_ = CreateFontIndirectW(&font);
    DragAcceptFiles(hwnd_, TRUE);
    LiveForms().insert(this);
  }
  ~Win32WidgetForm() override {
    // The order matters: the hook must stop finding the form first, and clearing the user data
    // makes the messages that DestroyWindow sends go to the default procedure instead of a
    // half-destroyed object. The font goes last, once no window uses it.
    LiveForms().erase(this);
    children_.clear();
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    if (menu_) DestroyMenu(menu_);
    DeleteObject(font_);
  }
  Win32WidgetForm(const Win32WidgetForm&) = delete;
  Win32WidgetForm& operator=(const Win32WidgetForm&) = delete;

  HWND Handle() const { return hwnd_; }

  std::unique_ptr<ControlPeer> CreateControl(ControlKind kind,
                                             std::function<void()> onClick) override {
    const wchar_t* windowClass = kind == ControlKind::Label    ? L"STATIC"
                                 : kind == ControlKind::Button ? L"BUTTON"
                                                               : PROGRESS_CLASSW;
    DWORD style = WS_CHILD | WS_VISIBLE;
    // SS_NOPREFIX shows an ampersand as it is instead of underlining the next letter, and text too
    // long for the label ends in an ellipsis.
    if (kind == ControlKind::Label) style |= SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS;
    if (kind == ControlKind::Button) style |= BS_PUSHBUTTON | WS_TABSTOP;
    return Add(std::make_unique<Win32PlainChild>(Child(0, windowClass, style), std::move(onClick)));
  }
  std::unique_ptr<ListViewPeer> CreateListView(ListViewEvents events) override {
    // LVS_SHOWSELALWAYS keeps the selection visible while another control has the focus.
    HWND hwnd =
        Child(WS_EX_CLIENTEDGE, WC_LISTVIEWW,
              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS);
    auto list = std::make_unique<Win32ListView>(hwnd, std::move(events));
    // Remembered so that Enter can reach the list; if several are made, the last one counts. The
    // pointer is taken before the ownership moves on.
    list_ = list.get();
    return Add(std::move(list));
  }
  std::unique_ptr<EditPeer> CreateEdit(std::function<void()> onChange) override {
    HWND hwnd =
        Child(WS_EX_CLIENTEDGE, L"EDIT", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL);
    return Add(std::make_unique<Win32Edit>(hwnd, std::move(onChange)));
  }
  std::unique_ptr<TrackBarPeer> CreateTrackBar(std::function<void(int)> onUserMove) override {
    HWND hwnd = Child(0, TRACKBAR_CLASSW,
                      WS_CHILD | WS_VISIBLE | WS_TABSTOP | TBS_HORZ | TBS_NOTICKS | TBS_BOTH);
    return Add(std::make_unique<Win32TrackBar>(hwnd, std::move(onUserMove)));
  }
  // The CCS styles keep the bar from placing and sizing itself along the parent's edge, so
  // SetBounds decides where it goes.
  std::unique_ptr<ControlPeer> CreateStatusBar() override {
    HWND hwnd = Child(0, STATUSCLASSNAMEW,
                      WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_NODIVIDER);
    SendMessageW(hwnd, SB_SIMPLE, TRUE, 0);
    return Add(std::make_unique<Win32StatusBar>(hwnd));
  }

  void SetMenu(const std::vector<MenuSpec>& menus, std::function<void(int)> onItem) override {
    onItem_ = std::move(onItem);
    menu_ = CreateMenu();
    for (const MenuSpec& spec : menus) {
      HMENU popup = CreatePopupMenu();
      for (const MenuItemSpec& item : spec.Items) {
        // An empty caption stands for a separator, which has no command and no shortcut.
        if (item.Caption.empty()) {
          AppendMenuW(popup, MF_SEPARATOR, 0, nullptr);
          continue;
        }
        std::wstring text = Widen(item.Caption);
        if (item.ShortCut.Key != ShortCut::None) {
          // The tab puts the key's name in the menu's right-hand column. Windows does not act on
          // it: the key works because it is also stored in shortCuts_.
          text += L"\t" + KeyName(item.ShortCut);
          shortCuts_.emplace_back(item.ShortCut, item.Id);
        }
        AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(kMenuBase + item.Id), text.c_str());
      }
      // Once attached, the popup belongs to the menu bar and is destroyed with it.
      AppendMenuW(menu_, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), Widen(spec.Caption).c_str());
    }
    ::SetMenu(hwnd_, menu_);
    // The menu bar takes its height from the client area, so the frame is enlarged to give the
    // client its last requested size back.
    SetClientSize(width_, height_);
  }
  void SetMenuItemEnabled(int id, bool enabled) override {
    // The search by command also looks inside the popups. TakeShortCut reads the same state, so a
    // greyed item stops its shortcut too.
    EnableMenuItem(menu_, static_cast<UINT>(kMenuBase + id),
                   MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
  }
  void SetClientSize(int width, int height) override {
    width_ = width;
    height_ = height;
    RECT frame{0, 0, Scale(width), Scale(height)};
    // The rectangle grows outwards from the client area, so its left and top turn negative and the
    // outer size is a difference: -8 to 648 is 656 wide. The menu's presence must be told, as the
    // styles do not show it.
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_STYLE)),
                       menu_ != nullptr, static_cast<DWORD>(GetWindowLongPtrW(hwnd_, GWL_EXSTYLE)));
    SetWindowPos(hwnd_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // Just stored here; it takes effect when Windows next asks through WM_GETMINMAXINFO.
  void SetMinClientSize(int width, int height) override {
    minWidth_ = width;
    minHeight_ = height;
  }
  void ClientSize(int& width, int& height) override {
    RECT client{};
    GetClientRect(hwnd_, &client);
    width = Unscale(client.right);
    height = Unscale(client.bottom);
  }
  void SetOnResize(std::function<void(int, int)> onResize) override {
    onResize_ = std::move(onResize);
  }
  void SetOnDrop(std::function<void(const std::vector<std::string>&)> onDrop) override {
    onDrop_ = std::move(onDrop);
  }

  void SetStyle(const FormStyle&) override {}
  void SetIcon(const IconImage&) override {}  // the window class carries MAINICON
  // Tab follows the order in which the controls were created, because the dialog manager walks the
  // child windows in Z order and a new child is placed at its end.
  void SetTabOrder(const std::vector<ControlPeer*>&) override {}
  bool ControlFocused() override {
    HWND focus = GetFocus();
    return focus && IsChild(hwnd_, focus);
  }
  void Show() override {
    RECT r{};
    GetWindowRect(hwnd_, &r);
    const int width = r.right - r.left, height = r.bottom - r.top;
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Centres the window in the area the taskbar leaves free: 1920 wide and a window of 700 leave
    // 610 on the left. A window larger than the area would give a negative offset, so it starts at
    // the area's corner and its caption stays reachable.
    SetWindowPos(hwnd_, nullptr, work.left + std::max(0L, (work.right - work.left - width) / 2),
                 work.top + std::max(0L, (work.bottom - work.top - height) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(hwnd_, SW_SHOWNORMAL);
    // The focus is drawn whichever way it came, key or mouse.
    SendMessageW(hwnd_, WM_CHANGEUISTATE, MAKEWPARAM(UIS_CLEAR, UISF_HIDEFOCUS | UISF_HIDEACCEL),
                 0);
    UpdateWindow(hwnd_);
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

  // A key that one of the menu's items has, pressed in the window: the
  // item runs once the key's message is done with. True when it was one.
  bool TakeShortCut(const MSG& msg) {
    // Keys pressed with Alt, and F10, arrive as WM_SYSKEYDOWN, so both messages count.
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    for (const auto& [key, id] : shortCuts_) {
      // Ctrl and Shift must match exactly: Ctrl+Shift+O does not run an item that has Ctrl+O.
      if (static_cast<int>(msg.wParam) != key.Key || key.Ctrl != ctrl || key.Shift != shift)
        continue;
      const UINT state = GetMenuState(menu_, static_cast<UINT>(kMenuBase + id), MF_BYCOMMAND);
      // A state of -1 means the menu has no such item. The command is posted in the form Windows
      // uses for accelerators, 1 in the high word and no window handle, so WM_COMMAND treats it
      // like a click in the menu.
      if (state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED)))
        PostMessageW(hwnd_, WM_COMMAND, MAKEWPARAM(kMenuBase + id, 1), 0);
      // The key is used up even when its item is greyed, so it does not reach the focused control
      // instead.
      return true;
    }
    return false;
  }

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32WidgetForm*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Some messages, WM_GETMINMAXINFO among them, come before WM_NCCREATE, and others after the
    // destructor has cleared the pointer; both get the default handling.
    if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
    switch (message) {
      case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == IDOK && lParam == 0) {
          // Enter, as the dialog manager hands it on: on the list, play.
          if (self->list_ && GetFocus() == self->list_->Handle())
            PostMessageW(hwnd, kActivate, 0, 0);
          return 0;
        }
        // Esc arrives as IDCANCEL from the dialog manager and is dropped, so it does not close the
        // window.
        if (id == IDCANCEL && lParam == 0) return 0;
        // A zero lParam marks a menu or shortcut command, whereas a control sends its window
        // handle. Command 1007 reaches onItem_ as 7.
        if (lParam == 0 && id >= kMenuBase && id < kChildBase) {
          if (self->onItem_) self->onItem_(id - kMenuBase);
          return 0;
        }
        // The low word is the control's id and the high word its notification code. While a
        // control is still being created it is not in the map, and what it sends is ignored.
        if (auto child = self->byId_.find(id); child != self->byId_.end())
          child->second->Command(HIWORD(wParam));
        return 0;
      }
      case kActivate:
        if (self->list_) self->list_->Activate();
        return 0;
      case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (auto child = self->byId_.find(static_cast<int>(header->idFrom));
            child != self->byId_.end())
          return child->second->Notify(header);
        break;
      }
      case WM_HSCROLL:
        // This message carries the control's handle and no id, so the map is searched by handle.
        // TB_ENDTRACK just tells that a movement is over, and its position has been reported
        // already.
        for (auto& [id, child] : self->byId_) {
          if (child->Handle() == reinterpret_cast<HWND>(lParam) && LOWORD(wParam) != TB_ENDTRACK)
            child->Scrolled();
        }
        return 0;
      case WM_SIZE:
        // A minimised window reports a client area of zero, which would squeeze the layout to
        // nothing.
        if (self->onResize_ && wParam != SIZE_MINIMIZED)
          self->onResize_(Unscale(LOWORD(lParam)), Unscale(HIWORD(lParam)));
        return 0;
      case WM_GETMINMAXINFO: {
        // Windows wants the smallest outer size, so the frame and menu are added to the client
        // minimum just as in SetClientSize.
        RECT frame{0, 0, Scale(self->minWidth_), Scale(self->minHeight_)};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                           self->menu_ != nullptr,
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)));
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = {frame.right - frame.left, frame.bottom - frame.top};
        return 0;
      }
      case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wParam);
        std::vector<std::string> paths;
        // The index 0xFFFFFFFF asks for the number of dropped files instead of a name.
        const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
          // Without a buffer the call returns the length without its terminator, so one is added
          // for the copy and the resize removes it again.
          std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
          path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
          paths.push_back(Narrow(path));
        }
        // The paths are copies by now, so the system's drop data is released before the handler
        // runs, however long that takes.
        DragFinish(drop);
        if (!paths.empty() && self->onDrop_) self->onDrop_(paths);
        return 0;
      }
      case WM_CTLCOLORSTATIC:
        return StaticColour(wParam);
      case WM_CLOSE:
        // The default procedure would destroy the window, so it is not called: whether the form
        // closes is up to the callback, which must not be empty.
        self->onCloseRequest_();
        return 0;
      case WM_ACTIVATE:
        if (KeepFocusAcrossActivation(hwnd, wParam, self->focusOnActivation_)) return 0;
        break;
      default:
        break;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

 private:
  HWND Child(DWORD exStyle, const wchar_t* windowClass, DWORD style) {
    // Ids count up from 3000 by the number of registered controls. Each call must be followed by
    // Add before the next one, or two controls would get the same id. The 10 by 10 size lasts
    // until SetBounds.
    const int id = kChildBase + static_cast<int>(byId_.size());
    HWND child =
        CreateWindowExW(exStyle, windowClass, L"", style, 0, 0, 10, 10, hwnd_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    nextChild_ = id;
    return child;
  }
  // Registers the peer under the id Child has just given out and returns the ownership unchanged.
  // From here on the control's notifications reach the peer.
  template <class Peer>
  std::unique_ptr<Peer> Add(std::unique_ptr<Peer> peer) {
    byId_[nextChild_] = peer.get();
    children_.push_back(peer.get());
    return peer;
  }

  std::function<void()> onCloseRequest_;
  std::function<void(int)> onItem_;
  std::function<void(int, int)> onResize_;
  std::function<void(const std::vector<std::string>&)> onDrop_;
  HWND hwnd_ = nullptr;
  HMENU menu_ = nullptr;
  HFONT font_ = nullptr;
  HWND focusOnActivation_ = nullptr;
  Win32ListView* list_ = nullptr;
  // Plain pointers, valid for as long as the caller keeps the controls.
  std::map<int, Win32Child*> byId_;
  std::vector<Win32Child*> children_;
  std::vector<std::pair<ShortCut, int>> shortCuts_;
  int nextChild_ = 0;
  int width_ = 640, height_ = 480, minWidth_ = 0, minHeight_ = 0;
};

// Every message taken from the thread's queue passes here first: a key of
// a menu item runs the item, and Tab, the arrows and Enter move between the
// controls of the window as in a dialog box.
LRESULT CALLBACK KeyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  // A message that is just peeked at and left in the queue passes here again when it is removed;
  // acting on both would run a shortcut twice.
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
      for (Win32WidgetForm* form : LiveForms()) {
        HWND hwnd = form->Handle();
        if (msg->hwnd != hwnd && !IsChild(hwnd, msg->hwnd)) continue;
        // The hook cannot take a message away. Turning it into WM_NULL keeps the loop from
        // dispatching a key that has already been handled.
        if (form->TakeShortCut(*msg) || IsDialogMessageW(hwnd, msg)) msg->message = WM_NULL;
        // A window belongs to one form, so the search is over. Leaving at once also matters
        // because handling the key may have changed the set being walked.
        break;
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Holds what the forms share: a hidden window that receives posted tasks and timer ticks, and the
// keyboard hook. Both depend on the thread that creates the backend running a message loop.
class Win32WidgetBackend final : public WidgetBackend {
 public:
  Win32WidgetBackend() {
    INITCOMMONCONTROLSEX controls{
        sizeof(INITCOMMONCONTROLSEX),
        ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterFormWindowClass(kFormClass, Win32WidgetForm::WindowProc);
    WNDCLASSEXW messageClass{};
    messageClass.cbSize = sizeof messageClass;
    messageClass.lpfnWndProc = MessageProc;
    messageClass.hInstance = Instance();
    messageClass.lpszClassName = kMessageClass;
    RegisterClassExW(&messageClass);
    // A message-only window is never shown and gets no broadcasts. Tasks and timers use it so that
    // they do not depend on any form being open.
    messages_ = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                Instance(), nullptr);
    SetWindowLongPtrW(messages_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The hook covers just the current thread, and no module is needed because its procedure is in
    // this process.
    hook_ = SetWindowsHookExW(WH_GETMESSAGE, KeyboardHook, nullptr, GetCurrentThreadId());
  }
  ~Win32WidgetBackend() override {
    if (hook_) UnhookWindowsHookEx(hook_);
    DestroyWindow(messages_);
  }

  std::unique_ptr<WidgetFormPeer> CreateForm(std::function<void()> onCloseRequest) override {
    auto form = std::make_unique<Win32WidgetForm>(std::move(onCloseRequest));
    // The form made last becomes the owner of the folder dialog.
    owner_ = form->Handle();
    return form;
  }

  std::optional<std::string> RunFolderDialog(const FolderDialogRequest& request) override {
    std::optional<std::string> chosen;
    // The shell's dialogs need a single-threaded apartment. This fails if the thread has already
    // joined the other kind; then nothing is chosen, and CoUninitialize must not be called. Every
    // success needs that call, even if COM was already initialised.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))) {
      return chosen;
    }
    IFileOpenDialog* dialog = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IFileOpenDialog, reinterpret_cast<void**>(&dialog)))) {
      DWORD options = 0;
      // The existing options are read first so that the dialog's defaults are kept.
      // FOS_FORCEFILESYSTEM limits the choice to folders with a real path, which the result is
      // read as below.
      dialog->GetOptions(&options);
      dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST |
                         FOS_NOCHANGEDIR);
      dialog->SetTitle(Widen(request.Title).c_str());
      dialog->SetOkButtonLabel(Widen(request.AcceptLabel).c_str());
      if (!request.InitialDir.empty()) {
        IShellItem* folder = nullptr;
        // A start folder that cannot be resolved is no error: the dialog then opens wherever it
        // would by itself.
        if (SUCCEEDED(SHCreateItemFromParsingName(Widen(request.InitialDir).c_str(), nullptr,
                                                  IID_IShellItem,
                                                  reinterpret_cast<void**>(&folder)))) {
          dialog->SetFolder(folder);
          folder->Release();
        }
      }
      // The form may have been destroyed since, so its handle is checked. Show blocks but runs a
      // message loop, so posted tasks and timers go on meanwhile. Cancelling counts as failure and
      // leaves the result empty.
      if (SUCCEEDED(dialog->Show(owner_ && IsWindow(owner_) ? owner_ : nullptr))) {
        IShellItem* item = nullptr;
        if (SUCCEEDED(dialog->GetResult(&item))) {
          PWSTR path = nullptr;
          if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            chosen = Narrow(path);
            CoTaskMemFree(path);
          }
          item->Release();
        }
      }
      dialog->Release();
    }
    // Comes after the last Release, since no COM object may be used once the apartment is closed.
    CoUninitialize();
    return chosen;
  }

  void Post(std::function<void()> task) override {
    // The task is moved to the heap and its ownership travels in lParam to MessageProc, which runs
    // and deletes it. As PostMessageW works from any thread, this also brings work from another
    // thread to the window's own.
    PostMessageW(messages_, kRunTask, 0,
                 reinterpret_cast<LPARAM>(new std::function<void()>(std::move(task))));
  }

  std::shared_ptr<void> StartTimer(unsigned milliseconds, std::function<void()> tick) override {
    const UINT_PTR id = nextTimer_++;
    // Stored before the timer starts, so the first tick finds its entry.
    timers_[id] = std::move(tick);
    SetTimer(messages_, id, milliseconds, nullptr);
    HWND window = messages_;
    auto* timers = &timers_;
    // The handle is the timer's id in the guise of a pointer and must not be dereferenced. When
    // its last copy goes, the timer stops and its callback is removed. The deleter uses timers_,
    // so handles must be released before the backend is destroyed.
    return std::shared_ptr<void>(reinterpret_cast<void*>(id), [window, timers](void* p) {
      const auto timer = reinterpret_cast<UINT_PTR>(p);
      KillTimer(window, timer);
      timers->erase(timer);
    });
  }

 private:
  static LRESULT CALLBACK MessageProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32WidgetBackend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (message == kRunTask) {
      // Takes back the ownership given away in Post, so the task is deleted after it has run. It
      // needs nothing from self.
      std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lParam));
      (*task)();
      return 0;
    }
    // A tick that was already queued when its timer ended finds no entry below and is dropped.
    if (message == WM_TIMER && self) {
      // A copy: the tick may end its own timer.
      if (auto timer = self->timers_.find(wParam); timer != self->timers_.end()) {
        const std::function<void()> tick = timer->second;
        tick();
      }
      return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  HWND messages_ = nullptr;
  HWND owner_ = nullptr;
  HHOOK hook_ = nullptr;
  // Starts at 1 because an id of 0 would make the handle from StartTimer a null pointer, which
  // reads as no timer.
  UINT_PTR nextTimer_ = 1;
  std::map<UINT_PTR, std::function<void()>> timers_;
};

}  // namespace

// To be called on the thread that will run the message loop, since the hook and the message window
// are bound to the calling thread.
std::unique_ptr<WidgetBackend> CreatePlatformWidgetBackend() {
  return std::make_unique<Win32WidgetBackend>();
}

}  // namespace vcl
