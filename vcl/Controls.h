// The controls of a sizeable window, over the peers of Widgets.h: the form
// itself, with a menu and controls anchored to its edges; a list view that
// asks for its rows' texts as it draws them, so that it shows any number of
// rows at once; an edit box, a track bar, a status line, a timer and the
// folder dialog. The seed's labels, buttons and progress bars (Forms.h) go
// on such a form as well.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vcl/Forms.h"
#include "vcl/Widgets.h"

namespace vcl {

// Which edges of the form a control keeps its distance to; both of two
// opposite edges stretch it.
enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };

// The bounds that keep a control's distances to the anchored edges of a
// client area of `client` that was laid out as `design`.
struct Bounds {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const Bounds&) const = default;
};
Bounds AnchoredBounds(const Bounds& laidOut, unsigned anchors, int designWidth, int designHeight,
                      int clientWidth, int clientHeight);

class TSizeableForm : public TForm {
 public:
  explicit TSizeableForm(TComponent* owner);
  ~TSizeableForm() override;

  WidgetFormPeer& Widgets() { return *widgets_; }

  // Lays the client area out at this size; controls placed afterwards are
  // placed in it and anchored.
  void SetDesignSize(int width, int height);
  // Places `control` at these bounds of the design size, keeping `anchors`.
  void Place(TControl& control, Bounds bounds, unsigned anchors);

  // The menu bar; each item's handler runs when it is chosen or its key
  // pressed.
  struct MenuItem {
    std::string Caption;  // empty: a separator
    vcl::ShortCut ShortCut;
    std::function<void()> OnClick;
    int Id = 0;  // filled in by SetMenu
  };
  struct Menu {
    std::string Caption;
    std::vector<MenuItem> Items;
  };
  // Returns each item's id, in order, for EnableMenuItem.
  std::vector<int> SetMenu(std::vector<Menu> menus);
  void EnableMenuItem(int id, bool enabled);

  // The user asks to close the window: the handler may refuse by returning
  // false; by default the form closes.
  std::function<bool()> OnCloseQuery;
  std::function<void(const std::vector<std::string>&)> OnDropFiles;

  void ClientSize(int& width, int& height) { widgets_->ClientSize(width, height); }

 private:
  void Realign(int width, int height);

  WidgetFormPeer* widgets_ = nullptr;
  int designWidth_ = 0, designHeight_ = 0;
  struct Anchored {
    TControl* Control;
    vcl::Bounds Bounds;
    unsigned Anchors;
  };
  std::vector<Anchored> anchored_;
  std::map<int, std::function<void()>> menuHandlers_;
};

class TListView : public TControl {
 public:
  TListView(TComponent* owner, TSizeableForm* parent);

  void SetColumns(const std::vector<ListColumn>& columns) { list_->SetColumns(columns); }
  void SetSortIndicator(int column, bool ascending) { list_->SetSortIndicator(column, ascending); }
  // The rows are shown anew, none selected; OnData gives their texts.
  void SetRowCount(int count);
  int RowCount() const { return rows_; }
  std::vector<int> SelectedRows() { return list_->SelectedRows(); }
  int CursorRow() { return list_->CursorRow(); }
  void SelectRow(int row) { list_->SelectRow(row); }
  std::vector<int> ColumnWidths() { return list_->ColumnWidths(); }

  std::function<std::string(int row, int column)> OnData;
  std::function<void(int column)> OnColumnClick;
  TNotifyEvent OnSelectItem;
  TNotifyEvent OnActivate;  // Enter or a double click
  TNotifyEvent OnSpace;

 private:
  ListViewPeer* list_;
  int rows_ = 0;
};

class TEdit : public TControl {
 public:
  TEdit(TComponent* owner, TSizeableForm* parent);
  std::string Text() { return edit_->Text(); }
  TNotifyEvent OnChange;

 private:
  EditPeer* edit_;
};

class TTrackBar : public TControl {
 public:
  TTrackBar(TComponent* owner, TSizeableForm* parent);
  Property<int> Max, Position;
  // The user moved the thumb to Position.
  TNotifyEvent OnChange;

 private:
  TrackBarPeer* bar_;
};

// The line at the foot of the window; Caption is its text.
class TStatusBar : public TControl {
 public:
  TStatusBar(TComponent* owner, TSizeableForm* parent);
};

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner) : TComponent(owner) {}
  // Runs OnTimer every `Interval` milliseconds while enabled.
  void SetEnabled(bool enabled);
  bool Enabled() const { return handle_ != nullptr; }
  unsigned Interval = 100;
  TNotifyEvent OnTimer;

 private:
  std::shared_ptr<void> handle_;
};

class TSelectFolderDialog : public TComponent {
 public:
  explicit TSelectFolderDialog(TComponent* owner) : TComponent(owner) {}
  std::string Title, AcceptLabel, CancelLabel, InitialDir;
  std::string Folder;  // the chosen one
  bool Execute();
};

}  // namespace vcl
