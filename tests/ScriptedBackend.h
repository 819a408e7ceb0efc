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
    vcl::ControlKind kind{};
    int left = 0, top = 0, width = 0, height = 0;
    std::string caption;
    bool enabled = true;
    vcl::FontSpec font;
    int min = 0, max = 0, position = 0;
    std::function<void()> onClick;
    Form* form = nullptr;

    void SetBounds(int l, int t, int w, int h) override {
      left = l, top = t, width = w, height = h;
    }
    void SetCaption(const std::string& c) override { caption = c; }
    // As on the real systems, a control that is disabled loses the focus.
    void SetEnabled(bool e) override {
      enabled = e;
      if (!e && Focused()) form->focus = nullptr;
    }
    void SetFont(const vcl::FontSpec& f) override { font = f; }
    void SetProgress(int mn, int mx, int p) override { min = mn, max = mx, position = p; }
    bool Focused() override { return form->focus == this; }
    void SetFocus() override {
      if (enabled) form->focus = this;
    }
    // A click as the user makes it: only on an enabled control, which takes
    // the focus.
    void Click() {
      if (!enabled) return;
      form->focus = this;
      if (onClick) onClick();
    }
  };

  struct Form : vcl::FormPeer {
    std::vector<Control*> controls;
    vcl::FormStyle style;
    vcl::IconImage icon;
    std::vector<vcl::ControlPeer*> tabOrder;
    std::string caption;
    bool shown = false;
    std::function<void()> onCloseRequest;
    Control* focus = nullptr;  // the control with the keyboard focus

    std::unique_ptr<vcl::ControlPeer> CreateControl(vcl::ControlKind kind,
                                                    std::function<void()> onClick) override {
      auto control = std::make_unique<Control>();
      control->kind = kind;
      control->form = this;
      control->onClick = std::move(onClick);
      controls.push_back(control.get());
      return control;
    }
    void SetStyle(const vcl::FormStyle& s) override { style = s; }
    void SetIcon(const vcl::IconImage& i) override { icon = i; }
    void SetTabOrder(const std::vector<vcl::ControlPeer*>& order) override { tabOrder = order; }
    bool ControlFocused() override { return focus != nullptr; }
    // The first control of the Tab order starts with the focus.
    void Show() override {
      shown = true;
      if (!tabOrder.empty()) tabOrder.front()->SetFocus();
    }
    void SetBounds(int, int, int, int) override {}
    void SetCaption(const std::string& c) override { caption = c; }
    void SetEnabled(bool) override {}
    void SetFont(const vcl::FontSpec&) override {}
    void SetProgress(int, int, int) override {}
    bool Focused() override { return false; }
    void SetFocus() override {}
  };

  struct Box {
    std::string text, caption;
    vcl::BoxIcon icon;
  };

  std::unique_ptr<vcl::FormPeer> CreateForm(std::function<void()> onCloseRequest) override {
    auto form = std::make_unique<Form>();
    form->onCloseRequest = std::move(onCloseRequest);
    forms.push_back(form.get());
    return form;
  }
  void RunMessageLoop() override {
    if (onMessageLoop && !quit) onMessageLoop();
  }
  void QuitMessageLoop() override { quit = true; }
  void ProcessMessages() override {
    ++pumps;
    if (onProcessMessages) onProcessMessages();
  }
  std::optional<std::string> RunOpenDialog(const vcl::OpenDialogRequest& request) override {
    dialogRequests.push_back(request);
    events.push_back("dialog");
    return answerDialog ? answerDialog(request) : std::nullopt;
  }
  vcl::BoxAnswer ShowBox(const std::string& text, const std::string& caption,
                         vcl::BoxIcon icon) override {
    boxes.push_back({text, caption, icon});
    events.push_back("box " + text);
    if (echoBoxes) std::fprintf(stderr, "box: %s\n", text.c_str());
    if (onBox) onBox(boxes.back());
    return answerBox ? answerBox(boxes.back()) : vcl::BoxAnswer::Ok;
  }
  void Beep(unsigned type) override {
    beeps.push_back(type);
    events.push_back("beep");
  }
  std::string ExecutablePath() override { return executablePath; }

  std::string executablePath = "/nowhere/Project1";
  std::vector<Form*> forms;
  std::function<std::optional<std::string>(const vcl::OpenDialogRequest&)> answerDialog;
  std::vector<vcl::OpenDialogRequest> dialogRequests;
  std::vector<Box> boxes;
  std::vector<unsigned> beeps;
  std::vector<std::string> events;
  std::function<void()> onProcessMessages;
  std::function<void()> onMessageLoop;
  std::function<void(const Box&)> onBox;
  // How the user closes each box; with OK when empty.
  std::function<vcl::BoxAnswer(const Box&)> answerBox;
  int pumps = 0;
  bool quit = false;
  bool echoBoxes = false;
};

inline ScriptedBackend::Control& PeerOf(vcl::TControl* control) {
  return dynamic_cast<ScriptedBackend::Control&>(control->Peer());
}

}  // namespace testing_support
