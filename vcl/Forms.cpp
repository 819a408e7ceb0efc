/*
 * Carries out components, controls, forms and the application on top of peers that the current
 * back end makes. Properties such as Caption and Font pass a new value on to the peer through a
 * callback, while clicks come back from the peer by way of TApplication::Dispatch. ReadLayout
 * builds a form from stored text, looking up property names in tables and creating the controls as
 * it goes. A component deletes the components it owns. The application brings up the back end and
 * the icon, then runs the main form's message loop and deletes that form at the end.
 */
#include "vcl/Forms.h"

#include <algorithm>
#include <span>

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

TComponent::TComponent(TComponent* owner) : owner_(owner) {
  if (owner_) owner_->components_.push_back(this);
}

// Owned components go in reverse order of creation. The list is looked at anew on each round,
// since a destructor may take further components out of it.
TComponent::~TComponent() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    // With its owner cleared, the child does not search this list, which it has already left.
    last->owner_ = nullptr;
    // A component with an owner therefore has to come from new, or be destroyed before its owner.
    delete last;
  }
  if (owner_) {
    auto& siblings = owner_->components_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

// --- TControl ---

TControl::TControl(TComponent* owner, TForm* parent, ControlKind kind)
    : TControl(owner, parent, [parent, kind](std::function<void()> onClick) {
        return parent->Peer().CreateControl(kind, std::move(onClick));
      }) {}

// The callbacks below use peer_, which exists only once the body has called makePeer, so these
// properties must not be assigned before that.
TControl::TControl(TComponent* owner, TForm* parent, const PeerMaker& makePeer)
    : TComponent(owner),
      Left(0, [this](const int&) { UpdateBounds(); }),
      Top(0, [this](const int&) { UpdateBounds(); }),
      Width(0, [this](const int&) { UpdateBounds(); }),
      Height(0, [this](const int&) { UpdateBounds(); }),
      Caption("", [this](const std::string& v) { peer_->SetCaption(v); }),
      Enabled(true, [this](const bool& v) { EnabledChanged(v); }),
      TabOrder(-1),
      ParentFont(true,
                 [this](const bool& v) {
                   // Turning ParentFont on gives the peer the form's font but leaves Font as it
                   // is. Turning it off sends nothing; the control's own font reaches the peer
                   // when Font is assigned.
                   if (v) peer_->SetFont(parent_->Font);
                 }),
      Font(parent->Font.Get(), [this](const TFont& f) { peer_->SetFont(f); }),
      parent_(parent) {
  // Dispatch stands between the peer and Click so that a standard exception from a handler ends in
  // an error box and not in the back end's event code.
  peer_ = makePeer([this] { Application->Dispatch([this] { Click(); }); });
  peer_->SetFont(parent_->Font);
}

// The peer takes whole rectangles, so a change to one property sends the current values of all
// four.
void TControl::UpdateBounds() { peer_->SetBounds(Left, Top, Width, Height); }

void TControl::EnabledChanged(bool enabled) {
  // The focus is asked for before the peer is disabled, which may cost it the focus. Once a
  // control is remembered, others disabled after it do not replace it.
  if (!enabled && !parent_->focusToRestore_ && peer_->Focused()) parent_->focusToRestore_ = this;
  peer_->SetEnabled(enabled);
  if (enabled && parent_->focusToRestore_ == this) {
    parent_->focusToRestore_ = nullptr;
    // The focus goes back only if no other control of the form has taken it meanwhile. The peer is
    // enabled by now, as it must be to receive it.
    if (!parent_->Peer().ControlFocused()) peer_->SetFocus();
  }
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

// Max is raised to Min if set below it, and Position is held between the two. Lowering Max pulls
// Position along: with Position at 80, setting Max to 50 moves it to 50.
TProgressBar::TProgressBar(TComponent* owner, TForm* parent)
    : TControl(owner, parent, ControlKind::ProgressBar),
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

TForm::TForm(TComponent* owner)
    : TForm(owner, [](std::function<void()> onCloseRequest) {
        return CurrentBackend().CreateForm(std::move(onCloseRequest));
      }) {}

TForm::TForm(TComponent* owner, const PeerMaker& makePeer)
    : TComponent(owner),
      Caption("", [this](const std::string& v) { peer_->SetCaption(v); }),
      Font(TFont{"MS Sans Serif", -11, DEFAULT_CHARSET, clWindowText},
           [this](const TFont& f) { peer_->SetFont(f); }) {
  peer_ = makePeer([this] { Close(); });
}

TForm::~TForm() = default;

void TForm::Show() { peer_->Show(); }

void TForm::Close() {
  // Closing a form other than the main one does nothing here. The main form is not deleted at this
  // point but by Run, after the message loop, so its own handlers may call Close.
  if (Application->MainForm() == this) Application->Terminate();
}

namespace {

bool IsSet(const std::vector<std::string>& items, std::string_view item) {
  return std::find(items.begin(), items.end(), item) != items.end();
}

// A value of another kind counts as 0, because the parser fills Integer for numbers alone.
int Integer(const LayoutValue& v) { return static_cast<int>(v.Integer); }

// Only the bare word True counts; the quoted string 'True' and other spellings are false.
bool IsTrue(const LayoutValue& v) {
  return v.Kind == LayoutValueKind::Identifier && v.Text == "True";
}

int Charset(const LayoutValue& v) {
  if (v.Kind == LayoutValueKind::Integer) return Integer(v);
  if (v.Text == "SHIFTJIS_CHARSET") return SHIFTJIS_CHARSET;
  if (v.Text == "DEFAULT_CHARSET") return DEFAULT_CHARSET;
  throw Exception("form layout: unknown charset " + v.Text);
}

std::uint32_t ColorValue(const LayoutValue& v) {
  // Negative numbers wrap to their unsigned 32-bit pattern: -1 becomes 0xFFFFFFFF.
  if (v.Kind == LayoutValueKind::Integer) return static_cast<std::uint32_t>(v.Integer);
  if (v.Text == "clWindowText") return clWindowText;
  if (v.Text == "clBtnFace") return clBtnFace;
  throw Exception("form layout: unknown colour " + v.Text);
}

// A stored layout is read through tables: each property that an object of
// the layout may have, by name, with what its value does to the object
// being built. A name in none of an object's tables is an error, so that no
// property of a layout is dropped unseen.
template <class Target>
struct PropertyHandler {
  std::string_view Name;
  // A plain function pointer, to which a lambda without captures converts, lets the tables be
  // constexpr.
  void (*Apply)(Target& target, const LayoutValue& value);
};

// A span gives tables of different lengths one type, and lets a class without properties of its
// own use an empty one.
template <class Target>
using PropertyTable = std::span<const PropertyHandler<Target>>;

// Gives `value` to `target` by the handler that `table` has for `name`;
// false when it has none.
template <class Target>
bool ApplyProperty(PropertyTable<Target> table, Target& target, std::string_view name,
                   const LayoutValue& value) {
  const auto handler =
      std::find_if(table.begin(), table.end(), [name](const auto& h) { return h.Name == name; });
  if (handler == table.end()) return false;
  handler->Apply(target, value);
  return true;
}

// The "Font.*" properties, of the form and of any control alike.
constexpr PropertyHandler<TFont> kFontProperties[] = {
    {"Font.Name", [](TFont& font, const LayoutValue& v) { font.Name = v.Text; }},
    {"Font.Height", [](TFont& font, const LayoutValue& v) { font.Height = Integer(v); }},
    {"Font.Charset", [](TFont& font, const LayoutValue& v) { font.Charset = Charset(v); }},
    {"Font.Color", [](TFont& font, const LayoutValue& v) { font.Color = ColorValue(v); }},
    {"Font.Style",
     [](TFont& font, const LayoutValue& v) {
       // The set replaces the whole style: [fsBold] also clears the other three flags, and []
       // clears all four.
       font.Bold = IsSet(v.Items, "fsBold");
       font.Italic = IsSet(v.Items, "fsItalic");
       font.Underline = IsSet(v.Items, "fsUnderline");
       font.StrikeOut = IsSet(v.Items, "fsStrikeOut");
     }},
};

// The form as its own properties are read; its font is set once, after all
// of them, so that its controls start from the whole of it.
struct FormReading {
  TForm& Form;
  TFont Font;
};

// Has no effect, but an entry with it keeps ReadLayout from rejecting the name as unknown.
void DesignerOnly(FormReading&, const LayoutValue&) {}

constexpr PropertyHandler<FormReading> kFormProperties[] = {
    {"Caption", [](FormReading& r, const LayoutValue& v) { r.Form.Caption = v.Text; }},
    {"ClientWidth", [](FormReading& r, const LayoutValue& v) { r.Form.ClientWidth = Integer(v); }},
    {"ClientHeight",
     [](FormReading& r, const LayoutValue& v) { r.Form.ClientHeight = Integer(v); }},
    {"Left", [](FormReading& r, const LayoutValue& v) { r.Form.Left = Integer(v); }},
    {"Top", [](FormReading& r, const LayoutValue& v) { r.Form.Top = Integer(v); }},
    {"BorderStyle",
     [](FormReading& r, const LayoutValue& v) {
       // A name not tested here gives a sizeable frame; unlike an unknown colour or charset it is
       // no error.
       r.Form.BorderStyle = v.Text == "bsSingle"   ? TBorderStyle::bsSingle
                            : v.Text == "bsDialog" ? TBorderStyle::bsDialog
                            : v.Text == "bsNone"   ? TBorderStyle::bsNone
                                                   : TBorderStyle::bsSizeable;
     }},
    {"BorderIcons",
     [](FormReading& r, const LayoutValue& v) {
       // Icons missing from the set are turned off, whatever the form had before.
       r.Form.BorderIconSystemMenu = IsSet(v.Items, "biSystemMenu");
       r.Form.BorderIconMinimize = IsSet(v.Items, "biMinimize");
       r.Form.BorderIconMaximize = IsSet(v.Items, "biMaximize");
     }},
    {"Position",
     [](FormReading& r, const LayoutValue& v) {
       r.Form.Position = v.Text == "poDesktopCenter"  ? TPosition::poDesktopCenter
                         : v.Text == "poScreenCenter" ? TPosition::poScreenCenter
                                                      : TPosition::poDesigned;
     }},
    {"Color", [](FormReading& r, const LayoutValue& v) { r.Form.Color = ColorValue(v); }},
    // Kept by the designer; a layout stored at 96 pixels per inch is used as it is.
    {"OldCreateOrder", DesignerOnly},
    {"PixelsPerInch", DesignerOnly},
    {"TextHeight", DesignerOnly},
};

// A control as its properties are read. It keeps the form's font unless the
// layout says ParentFont = False; then the layout's Font.* properties,
// gathered over the form's, become its own.
struct ControlReading {
  TControl& Control;
  const std::string& Name;
  const std::map<std::string, TNotifyEvent>& Handlers;
  // Starts as a copy of the form's font, so that "Font.Style = [fsBold]" alone keeps the form's
  // face and height.
  TFont Font;
  bool OwnFont = false;
};

constexpr PropertyHandler<ControlReading> kControlProperties[] = {
    {"Left", [](ControlReading& r, const LayoutValue& v) { r.Control.Left = Integer(v); }},
    {"Top", [](ControlReading& r, const LayoutValue& v) { r.Control.Top = Integer(v); }},
    {"Width", [](ControlReading& r, const LayoutValue& v) { r.Control.Width = Integer(v); }},
    {"Height", [](ControlReading& r, const LayoutValue& v) { r.Control.Height = Integer(v); }},
    {"Caption", [](ControlReading& r, const LayoutValue& v) { r.Control.Caption = v.Text; }},
    {"Enabled", [](ControlReading& r, const LayoutValue& v) { r.Control.Enabled = IsTrue(v); }},
    {"TabOrder", [](ControlReading& r, const LayoutValue& v) { r.Control.TabOrder = Integer(v); }},
    {"ParentFont", [](ControlReading& r, const LayoutValue& v) { r.OwnFont = !IsTrue(v); }},
    // A handler that the form published; only a button is clicked.
    {"OnClick",
     [](ControlReading& r, const LayoutValue& v) {
       auto* button = dynamic_cast<TButton*>(&r.Control);
       // Handlers must be published under the name that the layout uses before ReadLayout runs; a
       // name not found stops the reading.
       const auto handler = r.Handlers.find(v.Text);
       if (!button || handler == r.Handlers.end()) {
         throw Exception("form layout: no handler " + v.Text + " for " + r.Name);
       }
       button->OnClick = handler->second;
     }},
};

// The unchecked cast holds because the table using it belongs only to the TProgressBar row of
// kControlClasses, whose Create makes a TProgressBar.
TProgressBar& Bar(ControlReading& r) { return static_cast<TProgressBar&>(r.Control); }

// These are applied in the layout's order, and Position is clamped to the range of that moment.
// Max has to come first: "Position = 150" read before "Max = 200" is cut to the initial 100.
constexpr PropertyHandler<ControlReading> kProgressBarProperties[] = {
    {"Min", [](ControlReading& r, const LayoutValue& v) { Bar(r).Min = Integer(v); }},
    {"Max", [](ControlReading& r, const LayoutValue& v) { Bar(r).Max = Integer(v); }},
    {"Position", [](ControlReading& r, const LayoutValue& v) { Bar(r).Position = Integer(v); }},
};

// The classes of control that a layout may create: how each is made, the
// properties it has beside every control's, and whether its TabOrder puts
// it in the keyboard's Tab order. Only a button takes the focus: a label
// and a progress bar only show, whatever TabOrder the layout stored.
struct ControlClass {
  std::string_view Name;
  TControl* (*Create)(TForm& form);
  PropertyTable<ControlReading> OwnProperties;
  bool TakesFocus;
};

// Create passes the form as both owner and parent, so the form deletes the control. ReadLayout
// learns of a new class through a row here.
constexpr ControlClass kControlClasses[] = {
    {"TLabel", [](TForm& form) -> TControl* { return new TLabel(&form, &form); }, {}, false},
    {"TButton", [](TForm& form) -> TControl* { return new TButton(&form, &form); }, {}, true},
    {"TProgressBar", [](TForm& form) -> TControl* { return new TProgressBar(&form, &form); },
     kProgressBarProperties, false},
};

// The window's frame and place, as the form's properties give them.
FormStyle StyleOf(const TForm& form) {
  FormStyle style;
  style.Sizeable = form.BorderStyle == TBorderStyle::bsSizeable;
  style.SystemMenu = form.BorderIconSystemMenu;
  style.Minimize = form.BorderIconMinimize;
  // A form with a fixed frame gets no maximize button, even when its layout lists biMaximize.
  style.Maximize = form.BorderIconMaximize && style.Sizeable;
  style.ClientWidth = form.ClientWidth;
  style.ClientHeight = form.ClientHeight;
  // Both centred positions become the same request to the back end; Left and Top are handed over
  // in either case.
  style.DesktopCenter =
      form.Position == TPosition::poDesktopCenter || form.Position == TPosition::poScreenCenter;
  style.Left = form.Left;
  style.Top = form.Top;
  return style;
}

// The reference stays valid, since it points into a table that lives as long as the program.
const ControlClass& ClassNamed(const std::string& name) {
  for (const ControlClass& c : kControlClasses) {
    if (c.Name == name) return c;
  }
  throw Exception("form layout: unknown class " + name);
}

}  // namespace

// The text is parsed completely first, so a syntax error leaves the form untouched. An error found
// later, such as an unknown property, leaves it partly built, with the controls made so far owned
// by it. Published fields and handlers have to be registered before the call.
void TForm::ReadLayout(std::string_view layout) {
  const LayoutObject root = ParseLayout(layout);
  Name = root.Name;
  FormReading form{*this, Font};
  for (const auto& [name, v] : root.Properties) {
    if (!ApplyProperty<TFont>(kFontProperties, form.Font, name, v) &&
        !ApplyProperty<FormReading>(kFormProperties, form, name, v)) {
      throw Exception("form layout: unknown form property " + name);
    }
  }
  // This comes before the controls are created, because a control's constructor copies the form's
  // font and hands it to its peer.
  Font = form.Font;

  std::vector<std::pair<int, ControlPeer*>> tabOrder;
  for (const LayoutObject& child : root.Children) {
    const ControlClass& controlClass = ClassNamed(child.ClassName);
    TControl* control = controlClass.Create(*this);  // owned by the form from here on
    control->Name = child.Name;
    ControlReading reading{*control, child.Name, handlers_, Font};
    for (const auto& [name, v] : child.Properties) {
      if (!ApplyProperty<TFont>(kFontProperties, reading.Font, name, v) &&
          !ApplyProperty<ControlReading>(kControlProperties, reading, name, v) &&
          !ApplyProperty(controlClass.OwnProperties, reading, name, v)) {
        throw Exception("form layout: unknown property " + name + " of " + child.Name);
      }
    }
    // Decided only after all properties are read, so ParentFont and Font.* may stand in either
    // order. Without ParentFont = False the Font.* values are checked and then dropped.
    if (reading.OwnFont) {
      control->ParentFont = false;
      control->Font = reading.Font;
    }
    // A published field receives the control of its name, and its setter returns false when the
    // type does not fit. Controls without a field are accepted.
    if (auto field = fields_.find(child.Name); field != fields_.end() && !field->second(control)) {
      throw Exception("form layout: " + child.Name + " is not a " + child.ClassName);
    }
    // A control whose layout gives no TabOrder keeps -1 and is left out.
    if (controlClass.TakesFocus && control->TabOrder >= 0) {
      tabOrder.emplace_back(control->TabOrder, &control->Peer());
    }
  }
  // The stable sort keeps buttons with equal TabOrder in the layout's order.
  std::stable_sort(tabOrder.begin(), tabOrder.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ControlPeer*> order;
  for (const auto& [index, peer] : tabOrder) order.push_back(peer);
  peer_->SetTabOrder(order);

  // The style goes over in one piece after the properties, which until now were only stored in the
  // form.
  peer_->SetStyle(StyleOf(*this));
  // The icon is there only if Initialize found one, so Initialize has to run before the form is
  // read.
  if (!Application->Icon().Pixels.empty()) peer_->SetIcon(Application->Icon());
}

// --- TApplication ---

void TApplication::Initialize() {
  // Called for its effect: the back end is created here if none is installed yet.
  CurrentBackend();
  if (auto icon = FindLinkedResource("MAINICON")) icon_ = ParseIconText(*icon);
}

void TApplication::Run() {
  if (mainForm_) {
    mainForm_->Show();
    // Showing the form may already have led to Terminate; the loop is then not entered at all.
    if (!terminated_) CurrentBackend().RunMessageLoop();
  }
  // The message loop is over: the forms go, the last created first.
  while (TComponent* form = mainForm_) {
    // Cleared before the deletion, so that mainForm_ does not point to a form being destroyed and
    // the loop can end.
    mainForm_ = nullptr;
    delete form;
  }
}

void TApplication::ProcessMessages() { CurrentBackend().ProcessMessages(); }

void TApplication::Terminate() {
  // The flag covers what the quit request alone would not: Run checks it before starting the loop,
  // and ShowMessageResult before showing a box.
  terminated_ = true;
  CurrentBackend().QuitMessageLoop();
}

std::string TApplication::Title() const {
  std::string title = platform::ExtractFileName(CurrentBackend().ExecutablePath());
  // Cuts at the first dot, so Tool.v2.exe gives Tool; a name without a dot stays whole.
  title = title.substr(0, title.find('.'));
  // Starts at the second character and lowers only A to Z: MYTOOL becomes Mytool.
  for (std::size_t i = 1; i < title.size(); ++i) {
    if (title[i] >= 'A' && title[i] <= 'Z') title[i] = static_cast<char>(title[i] - 'A' + 'a');
  }
  return title;
}

namespace {

// The code point of the last UTF-8 character of `text` (a byte that begins
// no valid sequence stands for itself).
char32_t LastCharacter(std::string_view text) {
  // Stays 0 for an empty text.
  char32_t last = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    // NextUtf8 moves pos forward; the loop depends on that to end, after invalid bytes as well.
    last = platform::NextUtf8(text, pos).value_or(lead);
  }
  return last;
}

}  // namespace

void TApplication::ShowException(const std::exception& e) {
  std::string message = e.what();
  // Adds a full stop after characters above '.' in code order, such as letters and digits: "not
  // found" becomes "not found.", while a text ending in '!' or ')' stays as it is.
  if (!message.empty() && LastCharacter(message) > U'.') message += '.';
  CurrentBackend().ShowBox(message, Title(), BoxIcon::Error);
}

// Only exceptions derived from std::exception are caught; others pass on to the caller.
void TApplication::Dispatch(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e);
  }
}

// --- Backend selection ---

namespace {
// The static inside the function is constructed on first use, so the order in which source files
// are initialised does not matter.
std::unique_ptr<Backend>& InstalledBackend() {
  static std::unique_ptr<Backend> backend;
  return backend;
}
}  // namespace

Backend& CurrentBackend() {
  auto& backend = InstalledBackend();
  // A back end installed before the first call is used as it is, and the platform's own is then
  // not created.
  if (!backend) backend = CreatePlatformBackend();
  return *backend;
}

// Destroys the previous back end, so references obtained from CurrentBackend earlier must not be
// used afterwards. Installing null makes the next CurrentBackend call create the platform's own.
void InstallBackend(std::unique_ptr<Backend> backend) { InstalledBackend() = std::move(backend); }

}  // namespace vcl
