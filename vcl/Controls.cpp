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
      b.width = std::max(0, b.width + dx);
    } else {
      b.left += dx;
    }
  }
  if (anchors & akBottom) {
    if (anchors & akTop) {
      b.height = std::max(0, b.height + dy);
    } else {
      b.top += dy;
    }
  }
  return b;
}

// --- TSizeableForm ---

TSizeableForm::TSizeableForm(TComponent* AOwner)
    : TForm(AOwner, [this](std::function<void()> onCloseRequest) {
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
  control.Left = b.left;
  control.Top = b.top;
  control.Width = b.width;
  control.Height = b.height;
}

void TSizeableForm::Realign(int width, int height) {
  for (const Anchored& a : anchored_) {
    const Bounds b =
        AnchoredBounds(a.bounds, a.anchors, designWidth_, designHeight_, width, height);
    if (b == Bounds{a.control->Left, a.control->Top, a.control->Width, a.control->Height}) {
      continue;
    }
    a.control->Left = b.left;
    a.control->Top = b.top;
    a.control->Width = b.width;
    a.control->Height = b.height;
  }
}

std::vector<int> TSizeableForm::SetMenu(std::vector<Menu> menus) {
  std::vector<MenuSpec> specs;
  std::vector<int> ids;
  menuHandlers_.clear();
  int next = 1;
  for (Menu& menu : menus) {
    MenuSpec& spec = specs.emplace_back();
    spec.caption = menu.caption;
    for (MenuItem& item : menu.items) {
      item.id = item.caption.empty() ? 0 : next++;
      spec.items.push_back({item.caption, item.shortCut, item.id});
      if (item.id) {
        ids.push_back(item.id);
        menuHandlers_[item.id] = std::move(item.onClick);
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

TListView::TListView(TComponent* AOwner, TSizeableForm* AParent)
    : TControl(AOwner, AParent, [this, AParent](std::function<void()>) {
        ListViewEvents events;
        events.text = [this](int row, int column) {
          return OnData ? OnData(row, column) : std::string();
        };
        events.columnClick = [this](int column) {
          if (OnColumnClick) Application->Dispatch([&] { OnColumnClick(column); });
        };
        events.selectionChanged = [this] {
          if (OnSelectItem) Application->Dispatch([this] { OnSelectItem(this); });
        };
        events.activate = [this] {
          if (OnActivate) Application->Dispatch([this] { OnActivate(this); });
        };
        events.space = [this] {
          if (OnSpace) Application->Dispatch([this] { OnSpace(this); });
        };
        return std::unique_ptr<ControlPeer>(AParent->Widgets().CreateListView(std::move(events)));
      }) {
  list_ = dynamic_cast<ListViewPeer*>(&Peer());
}

void TListView::SetRowCount(int count) {
  rows_ = count;
  list_->SetRowCount(count);
}

TEdit::TEdit(TComponent* AOwner, TSizeableForm* AParent)
    : TControl(AOwner, AParent, [this, AParent](std::function<void()>) {
        return std::unique_ptr<ControlPeer>(AParent->Widgets().CreateEdit([this] {
          if (OnChange) Application->Dispatch([this] { OnChange(this); });
        }));
      }) {
  edit_ = dynamic_cast<EditPeer*>(&Peer());
}

TTrackBar::TTrackBar(TComponent* AOwner, TSizeableForm* AParent)
    : TControl(AOwner, AParent,
               [this, AParent](std::function<void()>) {
                 return std::unique_ptr<ControlPeer>(
                     AParent->Widgets().CreateTrackBar([this](int position) {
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

TStatusBar::TStatusBar(TComponent* AOwner, TSizeableForm* AParent)
    : TControl(AOwner, AParent,
               [AParent](std::function<void()>) { return AParent->Widgets().CreateStatusBar(); }) {}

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
