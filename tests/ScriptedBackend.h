// A back end of the class library with no display: it keeps every control's
// state, answers the open dialog from the test, records message boxes and
// beeps, and lets the test act whenever messages are handled.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vcl/Backend.h"
#include "vcl/Forms.h"

namespace testing_support {

class ScriptedBackend : public vcl::Backend {
 public:
  struct Form;

  struct Control : vcl::ControlPeer {
    vcl::ControlKind Kind{};
    int Left = 0, Top = 0, Width = 0, Height = 0;
    std::string Caption;
    bool Enabled = true;
    vcl::FontSpec Font;
    int Min = 0, Max = 0, Position = 0;
    std::function<void()> OnClick;
    Form* Parent = nullptr;

    void SetBounds(int l, int t, int w, int h) override {
      Left = l, Top = t, Width = w, Height = h;
    }
    void SetCaption(const std::string& c) override { Caption = c; }
    // As on the real systems, a control that is disabled loses the focus.
    void SetEnabled(bool e) override {
      Enabled = e;
      if (!e && Focused()) Parent->Focus = nullptr;
    }
    void SetFont(const vcl::FontSpec& f) override { Font = f; }
    void SetProgress(int mn, int mx, int p) override { Min = mn, Max = mx, Position = p; }
    bool Focused() override { return Parent->Focus == this; }
    void SetFocus() override {
      if (Enabled) Parent->Focus = this;
    }
    // A click as the user makes it: only on an enabled control, which takes
    // the focus.
    void Click() {
      if (!Enabled) return;
      Parent->Focus = this;
      if (OnClick) OnClick();
    }
  };

  struct Form : vcl::FormPeer {
    std::vector<Control*> Controls;
    vcl::FormStyle Style;
    vcl::IconImage Icon;
    std::vector<vcl::ControlPeer*> TabOrder;
    std::string Caption;
    bool Shown = false;
    std::function<void()> OnCloseRequest;
    Control* Focus = nullptr;  // the control with the keyboard focus

    std::unique_ptr<vcl::ControlPeer> CreateControl(vcl::ControlKind kind,
                                                    std::function<void()> onClick) override {
      auto control = std::make_unique<Control>();
      control->Kind = kind;
      control->Parent = this;
      control->OnClick = std::move(onClick);
      Controls.push_back(control.get());
      return control;
    }
    void SetStyle(const vcl::FormStyle& s) override { Style = s; }
    void SetIcon(const vcl::IconImage& i) override { Icon = i; }
    void SetTabOrder(const std::vector<vcl::ControlPeer*>& order) override { TabOrder = order; }
    bool ControlFocused() override { return Focus != nullptr; }
    // The first control of the Tab order starts with the focus.
    void Show() override {
      Shown = true;
      if (!TabOrder.empty()) TabOrder.front()->SetFocus();
    }
    void SetBounds(int, int, int, int) override {}
    void SetCaption(const std::string& c) override { Caption = c; }
    void SetEnabled(bool) override {}
    void SetFont(const vcl::FontSpec&) override {}
    void SetProgress(int, int, int) override {}
    bool Focused() override { return false; }
    void SetFocus() override {}
  };

  struct Box {
    std::string Text, Caption;
    vcl::BoxIcon Icon;
  };

  std::unique_ptr<vcl::FormPeer> CreateForm(std::function<void()> onCloseRequest) override {
    auto form = std::make_unique<Form>();
    form->OnCloseRequest = std::move(onCloseRequest);
    Forms.push_back(form.get());
    return form;
  }
  void RunMessageLoop() override {
    if (OnMessageLoop && !Quit) OnMessageLoop();
  }
  void QuitMessageLoop() override { Quit = true; }
  void ProcessMessages() override {
    ++Pumps;
    if (OnProcessMessages) OnProcessMessages();
  }
  std::optional<std::string> RunOpenDialog(const vcl::OpenDialogRequest& request) override {
    DialogRequests.push_back(request);
    Events.push_back("dialog");
    return AnswerDialog ? AnswerDialog(request) : std::nullopt;
  }
  vcl::BoxAnswer ShowBox(const std::string& text, const std::string& caption,
                         vcl::BoxIcon icon) override {
    Boxes.push_back({text, caption, icon});
    Events.push_back("box " + text);
    if (EchoBoxes) std::fprintf(stderr, "box: %s\n", text.c_str());
    if (OnBox) OnBox(Boxes.back());
    return AnswerBox ? AnswerBox(Boxes.back()) : vcl::BoxAnswer::Ok;
  }
  void Beep(unsigned type) override {
    Beeps.push_back(type);
    Events.push_back("beep");
  }
  std::string ExecutablePath() override { return Executable; }

  std::string Executable = "/nowhere/Project1";
  std::vector<Form*> Forms;
  std::function<std::optional<std::string>(const vcl::OpenDialogRequest&)> AnswerDialog;
  std::vector<vcl::OpenDialogRequest> DialogRequests;
  std::vector<Box> Boxes;
  std::vector<unsigned> Beeps;
  std::vector<std::string> Events;
  std::function<void()> OnProcessMessages;
  std::function<void()> OnMessageLoop;
  std::function<void(const Box&)> OnBox;
  // How the user closes each box; with OK when empty.
  std::function<vcl::BoxAnswer(const Box&)> AnswerBox;
  int Pumps = 0;
  bool Quit = false;
  bool EchoBoxes = false;
};

inline ScriptedBackend::Control& PeerOf(vcl::TControl* control) {
  return dynamic_cast<ScriptedBackend::Control&>(control->Peer());
}

}  // namespace testing_support
