// The class library's application object, forms and controls, over a Backend.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/Backend.h"
#include "vcl/Property.h"

namespace vcl {

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// Components own the components created with them as owner, and destroy
// them, the last created first, when they are destroyed themselves.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return owner_; }

  std::string Name;

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};

inline constexpr int DEFAULT_CHARSET = 1;
inline constexpr int SHIFTJIS_CHARSET = 128;
inline constexpr std::uint32_t clWindowText = 0x80000008;
inline constexpr std::uint32_t clBtnFace = 0x8000000F;

using TFont = FontSpec;

class TForm;

class TControl : public TComponent {
 public:
  TControl(TComponent* owner, TForm* parent, ControlKind kind);
  // For controls of other kinds (Controls.h): `makePeer` makes the peer,
  // given what a click runs.
  using PeerMaker = std::function<std::unique_ptr<ControlPeer>(std::function<void()> onClick)>;
  TControl(TComponent* owner, TForm* parent, const PeerMaker& makePeer);

  Property<int> Left, Top, Width, Height;
  Property<std::string> Caption;
  Property<bool> Enabled;
  Property<int> TabOrder;
  Property<bool> ParentFont;
  Property<TFont> Font;

  ControlPeer& Peer() { return *peer_; }

 protected:
  virtual void Click() {}

  std::unique_ptr<ControlPeer> peer_;

 private:
  void UpdateBounds();
  void EnabledChanged(bool enabled);
  TForm* parent_;
};

class TLabel : public TControl {
 public:
  TLabel(TComponent* owner, TForm* parent) : TControl(owner, parent, ControlKind::Label) {}
};

class TButton : public TControl {
 public:
  TButton(TComponent* owner, TForm* parent) : TControl(owner, parent, ControlKind::Button) {}
  TNotifyEvent OnClick;
  void Click() override;
};

class TProgressBar : public TControl {
 public:
  TProgressBar(TComponent* owner, TForm* parent);
  Property<int> Min, Max, Position;

 private:
  void Update();
};

// The values a stored layout may give and ReadLayout reads; any other name
// reads as the default (bsSizeable, poDesigned).
enum class TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum class TPosition { poDesigned, poScreenCenter, poDesktopCenter };

class TForm : public TComponent {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  Property<std::string> Caption;
  Property<TFont> Font;
  int ClientWidth = 0, ClientHeight = 0, Left = 0, Top = 0;
  TBorderStyle BorderStyle = TBorderStyle::bsSizeable;
  bool BorderIconSystemMenu = true, BorderIconMinimize = true, BorderIconMaximize = true;
  TPosition Position = TPosition::poDesigned;
  std::uint32_t Color = clBtnFace;

  void Show();
  // As the close box: the main form's close ends the application.
  void Close();

  FormPeer& Peer() { return *peer_; }

 protected:
  // For forms of another kind of window (Controls.h): `makePeer` makes the
  // peer, given what the user's request to close it runs.
  using PeerMaker = std::function<std::unique_ptr<FormPeer>(std::function<void()> onCloseRequest)>;
  TForm(TComponent* owner, const PeerMaker& makePeer);

  // Creates the controls that the layout names and connects them to the
  // fields and handlers published below; call from the form's constructor.
  void ReadLayout(std::string_view layout);

  template <class T>
  void Publish(const std::string& name, T*& field) {
    fields_[name] = [&field](TComponent* c) {
      field = dynamic_cast<T*>(c);
      return field != nullptr;
    };
  }
  void PublishHandler(const std::string& name, TNotifyEvent handler) {
    handlers_[name] = std::move(handler);
  }

 private:
  friend class TControl;
  std::unique_ptr<FormPeer> peer_;
  // The control that lost the keyboard focus by being disabled, while it
  // stays disabled: enabling it gives the focus back, unless another control
  // has taken it meanwhile. Only the first such control is kept, so that a
  // button disabled for a whole run gets the focus back at its end even when
  // another control held the focus and was disabled in between.
  TControl* focusToRestore_ = nullptr;
  std::map<std::string, std::function<bool(TComponent*)>> fields_;
  std::map<std::string, TNotifyEvent> handlers_;
};

class TApplication : public TComponent {
 public:
  TApplication() : TComponent(nullptr) {}

  void Initialize();

  // Creates a form owned by the application; `reference` names it from
  // before its constructor runs. The first form created is the main form.
  template <class T>
  void CreateForm(T*& reference) {
    void* storage = ::operator new(sizeof(T));
    reference = static_cast<T*>(storage);
    try {
      new (storage) T(this);
    } catch (...) {
      reference = nullptr;
      ::operator delete(storage);
      throw;
    }
    if (!mainForm_) mainForm_ = reference;
  }

  // Shows the main form and handles messages until the application ends;
  // then destroys the forms.
  void Run();
  // Handles every pending message and returns at once.
  void ProcessMessages();
  void Terminate();
  bool Terminated() const { return terminated_; }

  TForm* MainForm() const { return mainForm_; }
  // Full path of the running executable.
  std::string ExeName() const { return CurrentBackend().ExecutablePath(); }
  // The executable's file name up to its first '.', every letter after the
  // first in lower case.
  std::string Title() const;
  const IconImage& Icon() const { return icon_; }

  // The standard exception box.
  void ShowException(const std::exception& e);
  // Runs an event handler; an exception that escapes it is shown in the
  // standard exception box and the message loop goes on.
  void Dispatch(const std::function<void()>& handler);

 private:
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  IconImage icon_;
};

extern TApplication* Application;

}  // namespace vcl
