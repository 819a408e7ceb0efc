#include "vcl/Forms.h"

#include <algorithm>

#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "vcl/FormLayout.h"
#include "vcl/IconImage.h"
#include "vcl/Resources.h"
#include "vcl/SysUtils.h"

namespace vcl {

namespace {
TApplication theApplication;
}  // namespace

TApplication* Application = &theApplication;

// --- TComponent ---

TComponent::TComponent(TComponent* AOwner) : owner_(AOwner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    last->owner_ = nullptr;
    delete last;
  }
  if (owner_) {
    auto& siblings = owner_->components_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

// --- TControl ---

TControl::TControl(TComponent* AOwner, TForm* AParent, ControlKind kind)
    : TControl(AOwner, AParent, [AParent, kind](std::function<void()> onClick) {
        return AParent->Peer().CreateControl(kind, std::move(onClick));
      }) {}

TControl::TControl(TComponent* AOwner, TForm* AParent, const PeerMaker& makePeer)
    : TComponent(AOwner),
      Left(0, [this](const int&) { UpdateBounds(); }),
      Top(0, [this](const int&) { UpdateBounds(); }),
      Width(0, [this](const int&) { UpdateBounds(); }),
      Height(0, [this](const int&) { UpdateBounds(); }),
      Caption("", [this](const std::string& v) { peer_->SetCaption(v); }),
      Enabled(true, [this](const bool& v) { EnabledChanged(v); }),
      TabOrder(-1),
      ParentFont(true,
                 [this](const bool& v) {
                   if (v) peer_->SetFont(parent_->Font);
                 }),
      Font(AParent->Font.Get(), [this](const TFont& f) { peer_->SetFont(f); }),
      parent_(AParent) {
  peer_ = makePeer([this] { Application->Dispatch([this] { Click(); }); });
  peer_->SetFont(parent_->Font);
}

void TControl::UpdateBounds() { peer_->SetBounds(Left, Top, Width, Height); }

void TControl::EnabledChanged(bool enabled) {
  if (!enabled && !parent_->focusToRestore_ && peer_->Focused()) parent_->focusToRestore_ = this;
  peer_->SetEnabled(enabled);
  if (enabled && parent_->focusToRestore_ == this) {
    parent_->focusToRestore_ = nullptr;
    if (!parent_->Peer().ControlFocused()) peer_->SetFocus();
  }
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

TProgressBar::TProgressBar(TComponent* AOwner, TForm* AParent)
    : TControl(AOwner, AParent, ControlKind::ProgressBar),
      Min(0, [this](const int&) { Update(); }),
      Max(
          100,
          [this](const int& max) {
            if (Position > max) Position = max;  // the bar keeps its position within range
            Update();
          },
          [this](const int& v) { return std::max(v, Min.Get()); }),
      Position(
          0, [this](const int&) { Update(); },
          [this](const int& v) { return std::clamp(v, Min.Get(), Max.Get()); }) {
  Update();
}

void TProgressBar::Update() { peer_->SetProgress(Min, Max, Position); }

// --- TForm ---

TForm::TForm(TComponent* AOwner)
    : TForm(AOwner, [](std::function<void()> onCloseRequest) {
        return CurrentBackend().CreateForm(std::move(onCloseRequest));
      }) {}

TForm::TForm(TComponent* AOwner, const PeerMaker& makePeer)
    : TComponent(AOwner),
      Caption("", [this](const std::string& v) { peer_->SetCaption(v); }),
      Font(TFont{"MS Sans Serif", -11, DEFAULT_CHARSET, clWindowText},
           [this](const TFont& f) { peer_->SetFont(f); }) {
  peer_ = makePeer([this] { Close(); });
}

TForm::~TForm() = default;

void TForm::Show() { peer_->Show(); }

void TForm::Close() {
  if (Application->MainForm() == this) Application->Terminate();
}

namespace {

bool IsSet(const std::vector<std::string>& items, std::string_view item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

int Charset(const LayoutValue& v) {
  if (v.kind == LayoutValue::Kind::Integer) return static_cast<int>(v.integer);
  if (v.text == "SHIFTJIS_CHARSET") return SHIFTJIS_CHARSET;
  if (v.text == "DEFAULT_CHARSET") return DEFAULT_CHARSET;
  throw Exception("form layout: unknown charset " + v.text);
}

std::uint32_t ColorValue(const LayoutValue& v) {
  if (v.kind == LayoutValue::Kind::Integer) return static_cast<std::uint32_t>(v.integer);
  if (v.text == "clWindowText") return clWindowText;
  if (v.text == "clBtnFace") return clBtnFace;
  throw Exception("form layout: unknown colour " + v.text);
}

// Applies a "Font.*" property; false when `name` is no font property.
bool ApplyFontProperty(TFont& font, const std::string& name, const LayoutValue& v) {
  if (name == "Font.Name") {
    font.name = v.text;
  } else if (name == "Font.Height") {
    font.height = static_cast<int>(v.integer);
  } else if (name == "Font.Charset") {
    font.charset = Charset(v);
  } else if (name == "Font.Color") {
    font.color = ColorValue(v);
  } else if (name == "Font.Style") {
    font.bold = IsSet(v.items, "fsBold");
    font.italic = IsSet(v.items, "fsItalic");
    font.underline = IsSet(v.items, "fsUnderline");
    font.strikeOut = IsSet(v.items, "fsStrikeOut");
  } else {
    return false;
  }
  return true;
}

bool IsTrue(const LayoutValue& v) {
  return v.kind == LayoutValue::Kind::Identifier && v.text == "True";
}

}  // namespace

void TForm::ReadLayout(std::string_view layout) {
  const LayoutObject root = ParseLayout(layout);
  Name = root.name;
  TFont font = Font;
  for (const auto& [name, v] : root.properties) {
    if (ApplyFontProperty(font, name, v)) continue;
    if (name == "Caption") {
      Caption = v.text;
    } else if (name == "ClientWidth") {
      ClientWidth = static_cast<int>(v.integer);
    } else if (name == "ClientHeight") {
      ClientHeight = static_cast<int>(v.integer);
    } else if (name == "Left") {
      Left = static_cast<int>(v.integer);
    } else if (name == "Top") {
      Top = static_cast<int>(v.integer);
    } else if (name == "BorderStyle") {
      BorderStyle = v.text == "bsSingle"   ? TBorderStyle::bsSingle
                    : v.text == "bsDialog" ? TBorderStyle::bsDialog
                    : v.text == "bsNone"   ? TBorderStyle::bsNone
                                           : TBorderStyle::bsSizeable;
    } else if (name == "BorderIcons") {
      BorderIconSystemMenu = IsSet(v.items, "biSystemMenu");
      BorderIconMinimize = IsSet(v.items, "biMinimize");
      BorderIconMaximize = IsSet(v.items, "biMaximize");
    } else if (name == "Position") {
      Position = v.text == "poDesktopCenter"  ? TPosition::poDesktopCenter
                 : v.text == "poScreenCenter" ? TPosition::poScreenCenter
                                              : TPosition::poDesigned;
    } else if (name == "Color") {
      Color = ColorValue(v);
    } else if (name == "OldCreateOrder" || name == "PixelsPerInch" || name == "TextHeight") {
      // Kept by the designer; a layout stored at 96 pixels per inch is used as it is.
    } else {
      throw Exception("form layout: unknown form property " + name);
    }
  }
  Font = font;

  std::vector<std::pair<int, ControlPeer*>> tabOrder;
  for (const LayoutObject& child : root.children) {
    TControl* control = nullptr;
    if (child.className == "TLabel") {
      control = new TLabel(this, this);
    } else if (child.className == "TButton") {
      control = new TButton(this, this);
    } else if (child.className == "TProgressBar") {
      control = new TProgressBar(this, this);
    } else {
      throw Exception("form layout: unknown class " + child.className);
    }
    control->Name = child.name;
    TFont controlFont = Font;
    bool ownFont = false;
    for (const auto& [name, v] : child.properties) {
      if (ApplyFontProperty(controlFont, name, v)) continue;
      if (name == "Left") {
        control->Left = static_cast<int>(v.integer);
      } else if (name == "Top") {
        control->Top = static_cast<int>(v.integer);
      } else if (name == "Width") {
        control->Width = static_cast<int>(v.integer);
      } else if (name == "Height") {
        control->Height = static_cast<int>(v.integer);
      } else if (name == "Caption") {
        control->Caption = v.text;
      } else if (name == "Enabled") {
        control->Enabled = IsTrue(v);
      } else if (name == "TabOrder") {
        control->TabOrder = static_cast<int>(v.integer);
      } else if (name == "ParentFont") {
        ownFont = !IsTrue(v);
      } else if (name == "OnClick") {
        auto* button = dynamic_cast<TButton*>(control);
        auto handler = handlers_.find(v.text);
        if (!button || handler == handlers_.end()) {
          throw Exception("form layout: no handler " + v.text + " for " + child.name);
        }
        button->OnClick = handler->second;
      } else if (auto* bar = dynamic_cast<TProgressBar*>(control);
                 bar && (name == "Min" || name == "Max" || name == "Position")) {
        (name == "Min"   ? bar->Min
         : name == "Max" ? bar->Max
                         : bar->Position) = static_cast<int>(v.integer);
      } else {
        throw Exception("form layout: unknown property " + name + " of " + child.name);
      }
    }
    if (ownFont) {
      control->ParentFont = false;
      control->Font = controlFont;
    }
    if (auto field = fields_.find(child.name); field != fields_.end() && !field->second(control)) {
      throw Exception("form layout: " + child.name + " is not a " + child.className);
    }
    // Labels take no focus; every other control with a tab order does, except
    // a progress bar, which shows only.
    if (control->TabOrder >= 0 && child.className == "TButton") {
      tabOrder.emplace_back(control->TabOrder, &control->Peer());
    }
  }
  std::stable_sort(tabOrder.begin(), tabOrder.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ControlPeer*> order;
  for (const auto& [index, peer] : tabOrder) order.push_back(peer);
  peer_->SetTabOrder(order);

  FormStyle style;
  style.sizeable = BorderStyle == TBorderStyle::bsSizeable;
  style.systemMenu = BorderIconSystemMenu;
  style.minimize = BorderIconMinimize;
  style.maximize = BorderIconMaximize && style.sizeable;
  style.clientWidth = ClientWidth;
  style.clientHeight = ClientHeight;
  style.desktopCenter =
      Position == TPosition::poDesktopCenter || Position == TPosition::poScreenCenter;
  style.left = Left;
  style.top = Top;
  peer_->SetStyle(style);
  if (!Application->Icon().pixels.empty()) peer_->SetIcon(Application->Icon());
}

// --- TApplication ---

void TApplication::Initialize() {
  CurrentBackend();
  if (auto icon = FindLinkedResource("MAINICON")) icon_ = ParseIconText(*icon);
}

void TApplication::Run() {
  if (mainForm_) {
    mainForm_->Show();
    if (!terminated_) CurrentBackend().RunMessageLoop();
  }
  // The message loop is over: the forms go, the last created first.
  while (TComponent* form = mainForm_) {
    mainForm_ = nullptr;
    delete form;
  }
}

void TApplication::ProcessMessages() { CurrentBackend().ProcessMessages(); }

void TApplication::Terminate() {
  terminated_ = true;
  CurrentBackend().QuitMessageLoop();
}

std::string TApplication::Title() const {
  std::string title = platform::ExtractFileName(CurrentBackend().ExecutablePath());
  title = title.substr(0, title.find('.'));
  for (std::size_t i = 1; i < title.size(); ++i) {
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
  }
  return title;
}

namespace {

// The code point of the last UTF-8 character of `text` (a byte that begins
// no valid sequence stands for itself).
char32_t LastCharacter(std::string_view text) {
  char32_t last = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    last = platform::NextUtf8(text, pos).value_or(lead);
  }
  return last;
}

}  // namespace

void TApplication::ShowException(const std::exception& e) {
  std::string message = e.what();
  if (!message.empty() && LastCharacter(message) > U'.') message += '.';
  CurrentBackend().ShowBox(message, Title(), BoxIcon::Error);
}

void TApplication::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

// --- Backend selection ---

namespace {
std::unique_ptr<Backend>& InstalledBackend() {
  static std::unique_ptr<Backend> backend;
  return backend;
}
}  // namespace

Backend& CurrentBackend() {
  auto& backend = InstalledBackend();
  if (!backend) backend = CreatePlatformBackend();
  return *backend;
}

void InstallBackend(std::unique_ptr<Backend> backend) { InstalledBackend() = std::move(backend); }

}  // namespace vcl
