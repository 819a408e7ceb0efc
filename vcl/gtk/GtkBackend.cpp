// The class library drawn with GTK 3.
#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Paths.h"
#include "platform/Process.h"
#include "vcl/Backend.h"
#include "vcl/BoxText.h"
#include "vcl/gtk/ChooserFolders.h"
#include "vcl/gtk/IconPixbuf.h"
#include "vcl/wine/WineEnvironment.h"
#include "vcl/wine/WinePrefix.h"

namespace vcl {
namespace {

std::string CssString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Font names a Windows layout asks for, with the Linux fonts that stand in
// for them, so Japanese text always renders.
std::string CssFont(const FontSpec& font) {
  std::string families = CssString(font.Name);
  if (font.Name == "ＭＳ Ｐゴシック") families += ", \"MS PGothic\"";
  if (font.Name == "ＭＳ ゴシック") families += ", \"MS Gothic\"";
  families += ", \"IPAPGothic\", \"IPAGothic\", sans-serif";
  // A negative height is the character height in pixels; a positive one the
  // cell height, of which the character takes about seven eighths.
  const int pixels = font.Height < 0 ? -font.Height : std::max(1, font.Height * 7 / 8);
  std::string css =
      "* { font-family: " + families + "; font-size: " + std::to_string(pixels) + "px;";
  css += font.Bold ? " font-weight: bold;" : " font-weight: normal;";
  css += font.Italic ? " font-style: italic;" : " font-style: normal;";
  if (font.Underline || font.StrikeOut) {
    css += std::string(" text-decoration-line:") + (font.Underline ? " underline" : "") +
           (font.StrikeOut ? " line-through" : "") + ";";
  }
  return css + " }";
}

class GtkControlPeer : public ControlPeer {
 public:
  GtkControlPeer(GtkWidget* widget, GtkFixed* container) : widget_(widget), container_(container) {
    css_ = gtk_css_provider_new();
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget_), GTK_STYLE_PROVIDER(css_),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    if (container_) gtk_fixed_put(container_, widget_, 0, 0);
  }
  ~GtkControlPeer() override { g_object_unref(css_); }
  GtkControlPeer(const GtkControlPeer&) = delete;
  GtkControlPeer& operator=(const GtkControlPeer&) = delete;

  GtkWidget* Widget() const { return widget_; }

  void SetBounds(int left, int top, int width, int height) override {
    if (container_) gtk_fixed_move(container_, widget_, left, top);
    gtk_widget_set_size_request(widget_, width, height);
  }
  void SetCaption(const std::string& caption) override {
    if (GTK_IS_LABEL(widget_)) {
      gtk_label_set_text(GTK_LABEL(widget_), caption.c_str());
    } else if (GTK_IS_BUTTON(widget_)) {
      gtk_button_set_label(GTK_BUTTON(widget_), caption.c_str());
    }
  }
  void SetEnabled(bool enabled) override { gtk_widget_set_sensitive(widget_, enabled); }
  bool Focused() override { return gtk_widget_is_focus(widget_); }
  // The window keeps its focus widget while it is inactive, so this also
  // holds for a window behind a dialog.
  void SetFocus() override { gtk_widget_grab_focus(widget_); }
  void SetFont(const FontSpec& font) override {
    font_ = CssFont(font);
    gtk_css_provider_load_from_data(css_, (font_ + extraCss_).c_str(), -1, nullptr);
  }
  void SetProgress(int min, int max, int position) override {
    if (!GTK_IS_PROGRESS_BAR(widget_)) return;
    const double span = max - min;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(widget_),
                                  span > 0 ? std::clamp((position - min) / span, 0.0, 1.0) : 0.0);
  }

  // Style beyond the font, kept when the font changes.
  void SetExtraCss(std::string css) {
    extraCss_ = std::move(css);
    gtk_css_provider_load_from_data(css_, (font_ + extraCss_).c_str(), -1, nullptr);
  }

 protected:
  GtkWidget* widget_;
  GtkFixed* container_;
  GtkCssProvider* css_;
  std::string font_;
  std::string extraCss_;
};

class GtkFormPeer final : public FormPeer {
 public:
  explicit GtkFormPeer(std::function<void()> onCloseRequest)
      : onCloseRequest_(std::move(onCloseRequest)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    fixed_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), fixed_);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
  }
  ~GtkFormPeer() override {
    controls_.clear();
    gtk_widget_destroy(window_);
    g_object_unref(window_);
  }
  GtkFormPeer(const GtkFormPeer&) = delete;
  GtkFormPeer& operator=(const GtkFormPeer&) = delete;

  GtkWindow* Window() const { return GTK_WINDOW(window_); }

  std::unique_ptr<ControlPeer> CreateControl(ControlKind kind,
                                             std::function<void()> onClick) override {
    GtkWidget* widget = nullptr;
    switch (kind) {
      case ControlKind::Label:
        widget = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
        gtk_label_set_yalign(GTK_LABEL(widget), 0.0f);
        break;
      case ControlKind::Button:
        widget = gtk_button_new_with_label("");
        break;
      case ControlKind::ProgressBar:
        widget = gtk_progress_bar_new();
        break;
    }
    auto peer = std::make_unique<GtkControlPeer>(widget, GTK_FIXED(fixed_));
    if (kind == ControlKind::Button) {
      auto* callback = new std::function<void()>(std::move(onClick));
      g_signal_connect_data(widget, "clicked", G_CALLBACK(OnClicked), callback, FreeCallback,
                            GConnectFlags(0));
    }
    if (kind == ControlKind::ProgressBar) {
      // A bar as tall as the layout says, like the system's progress control.
      peer->SetExtraCss(
          " trough, progress { min-height: 15px; border-radius: 0; }"
          " progress { background-color: #0060c0; border-color: #0050a0; }");
    }
    controls_.push_back(peer.get());
    return peer;
  }

  void SetStyle(const FormStyle& style) override {
    style_ = style;
    gtk_window_set_resizable(Window(), style.Sizeable);
    gtk_window_set_deletable(Window(), style.SystemMenu);
    gtk_widget_set_size_request(fixed_, style.ClientWidth, style.ClientHeight);
    if (!style.Sizeable) {
      // A fixed frame: the client area is exactly the layout's.
      GdkGeometry hints{};
      hints.min_width = hints.max_width = style.ClientWidth;
      hints.min_height = hints.max_height = style.ClientHeight;
      gtk_window_set_geometry_hints(Window(), nullptr, &hints,
                                    GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
    }
    // Tell the window manager which frame buttons the window has.
    gtk_widget_realize(window_);
    int functions = GDK_FUNC_MOVE;
    int decorations = GDK_DECOR_BORDER | GDK_DECOR_TITLE;
    if (style.Sizeable) functions |= GDK_FUNC_RESIZE, decorations |= GDK_DECOR_RESIZEH;
    if (style.SystemMenu) functions |= GDK_FUNC_CLOSE, decorations |= GDK_DECOR_MENU;
    if (style.Minimize) functions |= GDK_FUNC_MINIMIZE, decorations |= GDK_DECOR_MINIMIZE;
    if (style.Maximize) functions |= GDK_FUNC_MAXIMIZE, decorations |= GDK_DECOR_MAXIMIZE;
    GdkWindow* frame = gtk_widget_get_window(window_);
    gdk_window_set_functions(frame, GdkWMFunction(functions));
    gdk_window_set_decorations(frame, GdkWMDecoration(decorations));
  }

  void SetIcon(const IconImage& icon) override {
    GdkPixbuf* pixbuf = IconPixbuf(icon);
    gtk_window_set_icon(Window(), pixbuf);
    g_object_unref(pixbuf);
  }

  void SetTabOrder(const std::vector<ControlPeer*>& order) override {
    GList* chain = nullptr;
    for (ControlPeer* peer : order) {
      chain = g_list_append(chain, static_cast<GtkControlPeer*>(peer)->Widget());
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_focus_chain(GTK_CONTAINER(fixed_), chain);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_list_free(chain);
    // Labels and the progress bar only show.
    for (GtkControlPeer* control : controls_) {
      const bool listed = std::find(order.begin(), order.end(), control) != order.end();
      gtk_widget_set_can_focus(control->Widget(), listed);
    }
    if (!order.empty())
      gtk_window_set_focus(Window(), static_cast<GtkControlPeer*>(order.front())->Widget());
  }

  bool ControlFocused() override {
    GtkWidget* focus = gtk_window_get_focus(Window());
    return std::any_of(controls_.begin(), controls_.end(),
                       [focus](GtkControlPeer* control) { return control->Widget() == focus; });
  }

  void Show() override {
    gtk_widget_show_all(window_);
    if (style_.DesktopCenter) {
      // The desktop is the area of all monitors together.
      GdkDisplay* display = gtk_widget_get_display(window_);
      GdkRectangle desktop{};
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkRectangle r;
        gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &r);
        gdk_rectangle_union(i == 0 ? &r : &desktop, &r, &desktop);
      }
      int width = 0, height = 0;
      gtk_window_get_size(Window(), &width, &height);
      gtk_window_move(Window(), std::max(0, (desktop.width - width) / 2),
                      std::max(0, (desktop.height - height) / 2));
    } else {
      gtk_window_move(Window(), style_.Left, style_.Top);
    }
    gtk_window_present(Window());
  }

  void SetBounds(int, int, int, int) override {}
  void SetCaption(const std::string& caption) override {
    gtk_window_set_title(Window(), caption.c_str());
  }
  void SetEnabled(bool enabled) override { gtk_widget_set_sensitive(window_, enabled); }
  void SetFont(const FontSpec&) override {}  // each control carries its own
  void SetProgress(int, int, int) override {}
  bool Focused() override { return false; }
  void SetFocus() override { gtk_window_present(Window()); }

 private:
  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkFormPeer*>(self)->onCloseRequest_();
    return TRUE;  // the form decides; its destructor removes the window
  }
  static void OnClicked(GtkButton*, gpointer callback) {
    (*static_cast<std::function<void()>*>(callback))();
  }
  static void FreeCallback(gpointer callback, GClosure*) {
    delete static_cast<std::function<void()>*>(callback);
  }

  std::function<void()> onCloseRequest_;
  GtkWidget* window_;
  GtkWidget* fixed_;
  FormStyle style_;
  std::vector<GtkControlPeer*> controls_;
};

// A label's '&' before its mnemonic as GTK marks it, '_'.
std::string MnemonicLabel(const std::string& label) {
  std::string out;
  for (char c : label) out += c == '&' ? '_' : c;
  return out;
}

// "*.PCS" as the system's file dialog reads it on Windows: without regard to
// case, and "*.*" for every file, with or without a dot.
std::string CaseInsensitivePattern(const std::string& pattern) {
  if (pattern == "*.*") return "*";
  std::string out;
  for (char c : pattern) {
    if (g_ascii_isalpha(c)) {
      out += '[';
      out += g_ascii_tolower(c);
      out += g_ascii_toupper(c);
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

// The work area of the monitor that shows `near`, or else of the primary
// one: the screen less the panels.
GdkRectangle WorkArea(GtkWindow* near) {
  GdkRectangle area{0, 0, 1024, 768};
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = nullptr;
  if (near && gtk_widget_get_realized(GTK_WIDGET(near)))
    monitor = gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(near)));
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (monitor) gdk_monitor_get_workarea(monitor, &area);
  return area;
}

class GtkBackend final : public Backend {
 public:
  std::unique_ptr<FormPeer> CreateForm(std::function<void()> onCloseRequest) override {
    auto form = std::make_unique<GtkFormPeer>(std::move(onCloseRequest));
    if (!mainWindow_) mainWindow_ = form->Window();
    g_object_weak_ref(G_OBJECT(form->Window()), ForgetWindow, this);
    return form;
  }

  // A plain GLib loop: gtk_main() rewrites the user's list of recently used
  // files on its way out, whether or not anything was added to it.
  void RunMessageLoop() override {
    if (quitRequested_) return;
    loop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop_);
    g_main_loop_unref(std::exchange(loop_, nullptr));
  }
  void QuitMessageLoop() override {
    quitRequested_ = true;
    if (loop_) g_main_loop_quit(loop_);
  }
  void ProcessMessages() override {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
  }

  std::optional<std::string> RunOpenDialog(const OpenDialogRequest& request) override {
    const char* title = request.Title.empty() ? "開く" : request.Title.c_str();
    const std::string cancel =
        request.CancelLabel.empty() ? "キャンセル(_C)" : MnemonicLabel(request.CancelLabel);
    const std::string open =
        request.AcceptLabel.empty() ? "開く(_O)" : MnemonicLabel(request.AcceptLabel);
    const FoldersTheChooserMakes madeFolders;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        title, mainWindow_, GTK_FILE_CHOOSER_ACTION_OPEN, cancel.c_str(), GTK_RESPONSE_CANCEL,
        open.c_str(), kOpenResponse, nullptr);
    madeFolders.RemoveThoseLeftEmpty();
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kOpenResponse);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), request.EnableSizing);
    g_signal_connect(dialog, "map", G_CALLBACK(PlaceFileDialog), mainWindow_);
    g_signal_connect(dialog, "key-press-event", G_CALLBACK(OnDialogKey), nullptr);
    int index = 1;
    for (const auto& [description, patterns] : request.Filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, description.c_str());
      std::size_t pos = 0;
      while (pos <= patterns.size()) {
        std::size_t semi = patterns.find(';', pos);
        std::string one = patterns.substr(pos, semi == std::string::npos ? semi : semi - pos);
        if (!one.empty()) gtk_file_filter_add_pattern(filter, CaseInsensitivePattern(one).c_str());
        if (semi == std::string::npos) break;
        pos = semi + 1;
      }
      gtk_file_chooser_add_filter(chooser, filter);
      if (index++ == request.FilterIndex) gtk_file_chooser_set_filter(chooser, filter);
    }
    gtk_file_chooser_set_current_folder(chooser, DialogFolder(request.InitialDir).c_str());
    if (!request.FileName.empty())
      gtk_file_chooser_set_current_name(chooser, request.FileName.c_str());

    std::optional<std::string> chosen;
    while (!chosen && gtk_dialog_run(GTK_DIALOG(dialog)) == kOpenResponse) {
      gchar* name = gtk_file_chooser_get_filename(chooser);
      if (!name) continue;
      const std::string path = name;
      g_free(name);
      if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        OpenFolder(dialog, path);
      } else if (const char* refusal = Refusal(path, request)) {
        ShowRefusal(GTK_WINDOW(dialog), title, path + "\n" + refusal);
      } else {
        chosen = path;
      }
    }
    gtk_widget_destroy(dialog);
    madeFolders.RemoveThoseLeftEmpty();
    return chosen;
  }

  BoxAnswer ShowBox(const std::string& text, const std::string& caption, BoxIcon icon) override {
    GtkWidget* dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    if (mainWindow_) gtk_window_set_transient_for(GTK_WINDOW(dialog), mainWindow_);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), TRUE);

    constexpr int kSpacing = 12;
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
    gtk_container_set_border_width(GTK_CONTAINER(row), kSpacing);
    if (icon == BoxIcon::Error) {
      // GtkMessageDialog draws no icon since GTK 3.12: the box is built here.
      GtkWidget* image = gtk_image_new_from_icon_name("dialog-error", GTK_ICON_SIZE_DIALOG);
      gtk_widget_set_valign(image, GTK_ALIGN_START);
      gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
    }
    // No wider and no taller than the work area: a long name is broken, or
    // cut in the middle.
    const GdkRectangle area = WorkArea(mainWindow_);
    const int iconRoom = icon == BoxIcon::Error ? 48 + kSpacing : 0;
    const int maxWidth = std::max(kBoxMinWidth, area.width - kBoxFrameWidth - iconRoom);
    GtkWidget* label = gtk_label_new(nullptr);
    PangoLayout* layout = gtk_widget_create_pango_layout(label, "Ag");
    int lineHeight = 0;
    pango_layout_get_pixel_size(layout, nullptr, &lineHeight);
    const auto width = [layout](std::string_view line) {
      pango_layout_set_text(layout, line.data(), static_cast<int>(line.size()));
      int pixels = 0;
      pango_layout_get_pixel_size(layout, &pixels, nullptr);
      return pixels;
    };
    const int maxLines = std::max(1, (area.height - kBoxFrameHeight) / std::max(1, lineHeight));
    gtk_label_set_text(GTK_LABEL(label), FitBoxText(text, width, maxWidth, maxLines).c_str());
    g_object_unref(layout);
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(label), FALSE);
    gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), row, TRUE, TRUE,
                       0);
    GtkWidget* ok = gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
    gtk_widget_set_size_request(ok, 75, -1);
    gtk_widget_set_can_default(ok, TRUE);
    gtk_widget_grab_default(ok);
    // Wide enough for its caption, as the system's message box is, and no
    // wider than its text may be.
    gtk_widget_set_size_request(
        row,
        std::min(std::max(kBoxMinWidth, static_cast<int>(caption.size()) * 9),
                 iconRoom + maxWidth + 2 * kSpacing),
        -1);
    gtk_widget_realize(dialog);
    gdk_window_set_functions(gtk_widget_get_window(dialog),
                             GdkWMFunction(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
    gdk_window_set_decorations(
        gtk_widget_get_window(dialog),
        GdkWMDecoration(GDK_DECOR_BORDER | GDK_DECOR_TITLE | GDK_DECOR_MENU));
    gtk_widget_show_all(dialog);
    gtk_widget_grab_focus(ok);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return response == GTK_RESPONSE_OK ? BoxAnswer::Ok : BoxAnswer::Closed;
  }

  void Beep(unsigned) override { gdk_display_beep(gdk_display_get_default()); }

  std::string ExecutablePath() override { return platform::RunningExecutablePath(); }

 private:
  static void ForgetWindow(gpointer self, GObject* window) {
    auto* backend = static_cast<GtkBackend*>(self);
    if (reinterpret_cast<GObject*>(backend->mainWindow_) == window) backend->mainWindow_ = nullptr;
  }

  // The width of a box's text, less than that of the work area by the
  // box's margins and frame; the height of the rest of a box, beside its
  // lines of text; the width below which no box goes.
  static constexpr int kBoxFrameWidth = 64, kBoxFrameHeight = 160, kBoxMinWidth = 180;

  // The chooser sizes itself from the screen when it is mapped; a dialog of
  // the system's usual size instead, centred in the work area of the
  // monitor that shows the main window, and smaller where the work area is
  // (GDK_SCALE=2 on a laptop's screen leaves 640 × 400 pixels).
  static void PlaceFileDialog(GtkWidget* widget, gpointer mainWindow) {
    constexpr int kWidth = 640, kHeight = 440;
    const GdkRectangle area = WorkArea(static_cast<GtkWindow*>(mainWindow));
    // The window manager's frame, as it frames the main window.
    int frameWidth = 0, frameHeight = 0;
    if (mainWindow && gtk_widget_get_realized(GTK_WIDGET(mainWindow))) {
      GdkWindow* main = gtk_widget_get_window(GTK_WIDGET(mainWindow));
      GdkRectangle frame{};
      gdk_window_get_frame_extents(main, &frame);
      frameWidth = std::max(0, frame.width - gdk_window_get_width(main));
      frameHeight = std::max(0, frame.height - gdk_window_get_height(main));
    }
    const int width = std::min(kWidth, area.width - frameWidth);
    const int height = std::min(kHeight, area.height - frameHeight);
    gtk_window_resize(GTK_WINDOW(widget), width, height);
    gtk_window_move(GTK_WINDOW(widget), area.x + std::max(0, (area.width - width - frameWidth) / 2),
                    area.y + std::max(0, (area.height - height - frameHeight) / 2));
  }

  // A folder's name opens the folder, as in the system's dialog.
  static void OpenFolder(GtkWidget* dialog, const std::string& folder) {
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), folder.c_str());
    if (GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(dialog)); GTK_IS_ENTRY(focus))
      gtk_entry_set_text(GTK_ENTRY(focus), "");
  }

  // Enter in the dialog's location entry. GTK's completion adds to what was
  // typed the rest of the one name that it matches, selected: to a folder's
  // name and "/" the folder's one sub-folder, then the one file in that,
  // which Enter would take at once. When what was typed names a folder,
  // Enter opens that folder instead, and what the completion added is not
  // taken; else GTK goes on as ever.
  static gboolean OnDialogKey(GtkWidget* dialog, GdkEventKey* event, gpointer) {
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter &&
        event->keyval != GDK_KEY_ISO_Enter)
      return FALSE;
    GtkWidget* entry = gtk_window_get_focus(GTK_WINDOW(dialog));
    if (!GTK_IS_ENTRY(entry)) return FALSE;
    const char* text = gtk_entry_get_text(GTK_ENTRY(entry));
    int start = 0, end = 0;
    // Only a selection at the end, after something typed, is a completion.
    if (!gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end) || start == 0 ||
        end != g_utf8_strlen(text, -1))
      return FALSE;
    gchar* typed = g_utf8_substring(text, 0, start);
    const std::string folder = TypedPath(GTK_FILE_CHOOSER(dialog), typed);
    g_free(typed);
    if (!g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) return FALSE;
    OpenFolder(dialog, folder);
    return TRUE;
  }

  // What the location entry's `typed` names: a path from the root, from the
  // home folder ("~/"), or from the dialog's folder.
  static std::string TypedPath(GtkFileChooser* chooser, const std::string& typed) {
    if (g_path_is_absolute(typed.c_str())) return typed;
    if (typed == "~" || typed.starts_with("~/")) return g_get_home_dir() + typed.substr(1);
    gchar* folder = gtk_file_chooser_get_current_folder(chooser);
    if (!folder) return {};
    gchar* path = g_build_filename(folder, typed.c_str(), nullptr);
    std::string result = path;
    g_free(path);
    g_free(folder);
    return result;
  }

  // The answer of "開く". GTK's chooser adds every file chosen with one of
  // its own accept answers to the user's recently used files, and with
  // recording turned off in its settings it empties that list instead; an
  // answer of the program's own keeps the list as it is, and the choice is
  // judged here.
  static constexpr int kOpenResponse = 1;

  // Why the options refuse `path`, which is no folder; nullptr when they
  // accept it.
  static const char* Refusal(const std::string& path, const OpenDialogRequest& request) {
    gchar* folder = g_path_get_dirname(path.c_str());
    const bool folderExists = g_file_test(folder, G_FILE_TEST_IS_DIR);
    g_free(folder);
    if (request.PathMustExist && !folderExists)
      return "パスが見つかりません。\nパス名を確かめてください。";
    if (request.FileMustExist && !g_file_test(path.c_str(), G_FILE_TEST_EXISTS))
      return "ファイルが見つかりません。\nファイル名を確かめてください。";
    return nullptr;
  }

  // A box over the dialog, with its title, as the system's dialog shows.
  static void ShowRefusal(GtkWindow* dialog, const char* title, const std::string& text) {
    GtkWidget* box = gtk_message_dialog_new(
        dialog, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        GTK_MESSAGE_WARNING, GTK_BUTTONS_OK, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(box), title);
    gtk_dialog_run(GTK_DIALOG(box));
    gtk_widget_destroy(box);
  }

  // The folder the dialog starts in: a Windows path with the Wine prefix's
  // environment variables expanded, through the prefix's drives, or a Linux
  // path as it is. The current folder when none is asked for or it does not
  // exist, where the system's dialog would start; GTK's own choice would be
  // the recently used files of every program.
  static std::string DialogFolder(const std::string& folder) {
    if (!folder.empty()) {
      const std::string local = WindowsPathToLinux(ExpandPrefixEnvironment(folder));
      if (!local.empty() && g_file_test(local.c_str(), G_FILE_TEST_IS_DIR)) return local;
    }
    gchar* current = g_get_current_dir();
    std::string result = current;
    g_free(current);
    return result;
  }

  GtkWindow* mainWindow_ = nullptr;
  GMainLoop* loop_ = nullptr;
  bool quitRequested_ = false;
};

}  // namespace

std::unique_ptr<Backend> CreatePlatformBackend() {
  // GTK's settings (those of the file chooser: its size, its sort order, how
  // it shows locations) are kept in memory for this process, so that they
  // are never written to the user's settings, which every GTK program
  // shares, nor, without a session bus, fail there with a warning each.
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "%s: cannot open the display\n",
                 platform::ExtractFileName(platform::RunningExecutablePath()).c_str());
    std::exit(1);
  }
  return std::make_unique<GtkBackend>();
}

}  // namespace vcl
