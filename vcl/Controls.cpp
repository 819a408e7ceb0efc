#include "vcl/Controls.h"

#include <algorithm>
#include <utility>

namespace vcl {

Bounds AnchoredBounds(const Bounds& laidOut, unsigned anchors, int designWidth, int designHeight,
                      int clientWidth, int clientHeight) {
  Bounds b = laidOut;
  const int dx = clientWidth - designWidth, dy = clientHeight - designHeight;
  if (anchors & akRight) {
    if (anchors & akLeft) {
      b.Width = std::max(0, b.Width + dx);
    } else {
      b.Left += dx;
    }
  }
  if (anchors & akBottom) {
    if (anchors & akTop) {
      b.Height = std::max(0, b.Height + dy);
    } else {
      b.Top += dy;
    }
  }
  return b;
}

// --- TSizeableForm ---

TSizeableForm::TSizeableForm(TComponent* owner)
    : TForm(owner, [this](std::function<void()> onCloseRequest) {
        std::unique_ptr<WidgetFormPeer> peer =
            CurrentWidgetBackend().CreateForm([this, close = std::move(onCloseRequest)] {
              Application->Dispatch([&] {
                if (!OnCloseQuery || OnCloseQuery()) close();
              });
            });
        return std::unique_ptr<FormPeer>(std::move(peer));
      }) {
  widgets_ = static_cast<WidgetFormPeer*>(&Peer());
  widgets_->SetOnResize([this](int width, int height) { Realign(width, height); });
  widgets_->SetOnDrop([this](const std::vector<std::string>& paths) {
    if (OnDropFiles) Application->Dispatch([&] { OnDropFiles(paths); });
  });
}

TSizeableForm::~TSizeableForm() = default;

void TSizeableForm::SetDesignSize(int width, int height) {
  designWidth_ = width;
  designHeight_ = height;
  widgets_->SetClientSize(width, height);
}

void TSizeableForm::Place(TControl& control, Bounds bounds, unsigned anchors) {
  anchored_.push_back({&control, bounds, anchors});
  int width = 0, height = 0;
  widgets_->ClientSize(width, height);
  if (width <= 0 || height <= 0) width = designWidth_, height = designHeight_;
  const Bounds b = AnchoredBounds(bounds, anchors, designWidth_, designHeight_, width, height);
  control.Left = b.Left;
  control.Top = b.Top;
  control.Width = b.Width;
  control.Height = b.Height;
}

void TSizeableForm::Realign(int width, int height) {
  for (const Anchored& a : anchored_) {
    const Bounds b =
        AnchoredBounds(a.Bounds, a.Anchors, designWidth_, designHeight_, width, height);
    if (b == Bounds{a.Control->Left, a.Control->Top, a.Control->Width, a.Control->Height}) {
      continue;
    }
    a.Control->Left = b.Left;
    a.Control->Top = b.Top;
    a.Control->Width = b.Width;
    a.Control->Height = b.Height;
  }
}

std::vector<int> TSizeableForm::SetMenu(std::vector<Menu> menus) {
  std::vector<MenuSpec> specs;
  std::vector<int> ids;
  menuHandlers_.clear();
  int next = 1;
  for (Menu& menu : menus) {
    MenuSpec& spec = specs.emplace_back();
    spec.Caption = menu.Caption;
    for (MenuItem& item : menu.Items) {
      item.Id = item.Caption.empty() ? 0 : next++;
      spec.Items.push_back({item.Caption, item.ShortCut, item.Id});
      if (item.Id) {
        ids.push_back(item.Id);
        menuHandlers_[item.Id] = std::move(item.OnClick);
      }
    }
  }
  widgets_->SetMenu(specs, [this](int id) {
    auto handler = menuHandlers_.find(id);
    if (handler != menuHandlers_.end() && handler->second) Application->Dispatch(handler->second);
  });
  return ids;
}

void TSizeableForm::EnableMenuItem(int id, bool enabled) {
  widgets_->SetMenuItemEnabled(id, enabled);
}

// --- the controls ---

TListView::TListView(TComponent* owner, TSizeableForm* parent)
    : TControl(owner, parent, [this, parent](std::function<void()>) {
        ListViewEvents events;
        events.Text = [this](int row, int column) {
          return OnData ? OnData(row, column) : std::string();
        };
        events.ColumnClick = [this](int column) {
          if (OnColumnClick) Application->Dispatch([&] { OnColumnClick(column); });
        };
        events.SelectionChanged = [this] {
          if (OnSelectItem) Application->Dispatch([this] { OnSelectItem(this); });
        };
        events.Activate = [this] {
          if (OnActivate) Application->Dispatch([this] { OnActivate(this); });
        };
        events.Space = [this] {
          if (OnSpace) Application->Dispatch([this] { OnSpace(this); });
        };
        return std::unique_ptr<ControlPeer>(parent->Widgets().CreateListView(std::move(events)));
      }) {
  list_ = dynamic_cast<ListViewPeer*>(&Peer());
}

void TListView::SetRowCount(int count) {
  rows_ = count;
  list_->SetRowCount(count);
}

TEdit::TEdit(TComponent* owner, TSizeableForm* parent)
    : TControl(owner, parent, [this, parent](std::function<void()>) {
        return std::unique_ptr<ControlPeer>(parent->Widgets().CreateEdit([this] {
          if (OnChange) Application->Dispatch([this] { OnChange(this); });
        }));
      }) {
  edit_ = dynamic_cast<EditPeer*>(&Peer());
}

TTrackBar::TTrackBar(TComponent* owner, TSizeableForm* parent)
    : TControl(owner, parent,
               [this, parent](std::function<void()>) {
                 return std::unique_ptr<ControlPeer>(
                     parent->Widgets().CreateTrackBar([this](int position) {
                       Position = position;
                       if (OnChange) Application->Dispatch([this] { OnChange(this); });
                     }));
               }),
      Max(
          100, [this](const int& max) { bar_->SetRange(max); },
          [](const int& v) { return std::max(v, 1); }),
      Position(
          0, [this](const int& position) { bar_->SetPosition(position); },
          [this](const int& v) { return std::clamp(v, 0, Max.Get()); }) {
  bar_ = dynamic_cast<TrackBarPeer*>(&Peer());
  bar_->SetRange(Max);
}

TStatusBar::TStatusBar(TComponent* owner, TSizeableForm* parent)
    : TControl(owner, parent,
               [parent](std::function<void()>) { return parent->Widgets().CreateStatusBar(); }) {}

void TTimer::SetEnabled(bool enabled) {
  if (!enabled) {
    handle_.reset();
  } else if (!handle_) {
    handle_ = CurrentWidgetBackend().StartTimer(Interval, [this] {
      if (OnTimer) Application->Dispatch([this] { OnTimer(this); });
    });
  }
}

bool TSelectFolderDialog::Execute() {
  std::optional<std::string> chosen =
      CurrentWidgetBackend().RunFolderDialog({Title, AcceptLabel, CancelLabel, InitialDir});
  if (!chosen) return false;
  Folder = *chosen;
  return true;
}

// --- back-end selection ---

namespace {
std::unique_ptr<WidgetBackend>& InstalledWidgetBackend() {
  static std::unique_ptr<WidgetBackend> backend;
  return backend;
}
}  // namespace

WidgetBackend& CurrentWidgetBackend() {
  auto& backend = InstalledWidgetBackend();
  if (!backend) {
    CurrentBackend();  // the windowing system is initialised there
    backend = CreatePlatformWidgetBackend();
  }
  return *backend;
}

void InstallWidgetBackend(std::unique_ptr<WidgetBackend> backend) {
  InstalledWidgetBackend() = std::move(backend);
}

}  // namespace vcl
