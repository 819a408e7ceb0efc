// The seam for the controls of a sizeable window (Controls.h): a list view
// whose rows are asked for as they are drawn, an edit box, a track bar, a
// status line and a menu, in a window that the user may resize, that takes
// dropped files, and whose controls keep their distances to its edges.
// Each back end (GTK 3, Win32) implements these peers beside the seed's
// (Backend.h), whose message loop, boxes and open dialog they share.
//
// Sizes are in the layout's pixels, 96 to the inch: the GTK back end leaves
// the scale to GTK (GDK_SCALE), the Win32 one multiplies by the screen's
// pixels per inch over 96.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vcl/Backend.h"

namespace vcl {

struct ListColumn {
  std::string Caption;
  int Width = 80;
  bool RightAligned = false;
};

// What a list view asks of its owner and tells it.
struct ListViewEvents {
  std::function<std::string(int row, int column)> Text;  // as the row is drawn
  std::function<void(int column)> ColumnClick;
  std::function<void()> SelectionChanged;  // the selection or the cursor row moved
  std::function<void()> Activate;          // Enter, or a double click on a row
  std::function<void()> Space;             // Space on the list
};

class ListViewPeer : public virtual ControlPeer {
 public:
  virtual void SetColumns(const std::vector<ListColumn>& columns) = 0;
  // The column whose header shows the sort order; -1 for none.
  virtual void SetSortIndicator(int column, bool ascending) = 0;
  // Rows 0 to count - 1, none selected; their texts are asked for anew.
  virtual void SetRowCount(int count) = 0;
  virtual std::vector<int> SelectedRows() = 0;
  // The row with the keyboard's cursor, -1 for none.
  virtual int CursorRow() = 0;
  // Selects `row` alone, puts the cursor on it and scrolls it into view.
  virtual void SelectRow(int row) = 0;
  virtual std::vector<int> ColumnWidths() = 0;
};

class EditPeer : public virtual ControlPeer {
 public:
  // SetCaption sets the text.
  virtual std::string Text() = 0;
};

class TrackBarPeer : public virtual ControlPeer {
 public:
  virtual void SetRange(int max) = 0;  // from 0
  virtual void SetPosition(int position) = 0;
};

// A key that runs a menu item from anywhere in the window.
struct ShortCut {
  enum KeyCode : int { None = 0, Escape = 0x1B, Left = 0x25, Right = 0x27, F1 = 0x70 };
  int Key = None;  // an upper-case letter, a digit, or one of KeyCode
  bool Ctrl = false, Shift = false;
};

struct MenuItemSpec {
  std::string Caption;  // '&' before the mnemonic letter; empty: a separator
  vcl::ShortCut ShortCut;
  int Id = 0;
};

struct MenuSpec {
  std::string Caption;
  std::vector<MenuItemSpec> Items;
};

class WidgetFormPeer : public FormPeer {
 public:
  virtual std::unique_ptr<ListViewPeer> CreateListView(ListViewEvents events) = 0;
  virtual std::unique_ptr<EditPeer> CreateEdit(std::function<void()> onChange) = 0;
  // `onUserMove` runs when the user moves the thumb, not when SetPosition does.
  virtual std::unique_ptr<TrackBarPeer> CreateTrackBar(std::function<void(int)> onUserMove) = 0;
  virtual std::unique_ptr<ControlPeer> CreateStatusBar() = 0;

  virtual void SetMenu(const std::vector<MenuSpec>& menus, std::function<void(int id)> onItem) = 0;
  virtual void SetMenuItemEnabled(int id, bool enabled) = 0;
  // The client area's size, below the menu; and the minimum the user may make it.
  virtual void SetClientSize(int width, int height) = 0;
  virtual void SetMinClientSize(int width, int height) = 0;
  virtual void ClientSize(int& width, int& height) = 0;
  virtual void SetOnResize(std::function<void(int width, int height)> onResize) = 0;
  // Files dropped onto the window, as full paths.
  virtual void SetOnDrop(std::function<void(const std::vector<std::string>& paths)> onDrop) = 0;
};

struct FolderDialogRequest {
  std::string Title, AcceptLabel, CancelLabel;  // labels with '&' before the mnemonic
  std::string InitialDir;
};

class WidgetBackend {
 public:
  virtual ~WidgetBackend() = default;
  virtual std::unique_ptr<WidgetFormPeer> CreateForm(std::function<void()> onCloseRequest) = 0;
  // Modal; the chosen folder's full path, or nothing when cancelled.
  virtual std::optional<std::string> RunFolderDialog(const FolderDialogRequest& request) = 0;
  // Runs `task` on the user-interface thread, soon; callable from any thread.
  virtual void Post(std::function<void()> task) = 0;
  // Runs `tick` every `milliseconds` on the user-interface thread until the
  // returned handle is destroyed.
  virtual std::shared_ptr<void> StartTimer(unsigned milliseconds, std::function<void()> tick) = 0;
};

// The platform's, made on first use after the class library's own back end.
WidgetBackend& CurrentWidgetBackend();
// For tests: replaces it; nullptr goes back to the platform's own.
void InstallWidgetBackend(std::unique_ptr<WidgetBackend> backend);
std::unique_ptr<WidgetBackend> CreatePlatformWidgetBackend();

}  // namespace vcl
