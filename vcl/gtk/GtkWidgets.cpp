// The controls of a sizeable window drawn with GTK 3: a GtkWindow holding a
// menu bar above a GtkLayout, in which every control sits where the form
// puts it (a GtkLayout, unlike a GtkFixed, lets the window shrink again).
// The list view is a GtkTreeView over a model of this file that holds no
// rows at all: it asks the form for each cell's text as the cell is drawn,
// so a list of any length is shown at once.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "vcl/Widgets.h"
#include "vcl/wine/WineEnvironment.h"
#include "vcl/wine/WinePrefix.h"

// --- the model: rows that exist only as numbers ---

namespace {

struct RowModel {
  GObject parent;
  int rows;
  int columns;
  gint stamp;
  std::function<std::string(int, int)>* text;
};

struct RowModelClass {
  GObjectClass parent_class;
};

RowModel* AsRowModel(GtkTreeModel* model) { return reinterpret_cast<RowModel*>(model); }

int RowOf(GtkTreeIter* iter) { return GPOINTER_TO_INT(iter->user_data); }

void SetIter(RowModel* model, GtkTreeIter* iter, int row) {
  iter->stamp = model->stamp;
  iter->user_data = GINT_TO_POINTER(row);
  iter->user_data2 = nullptr;
  iter->user_data3 = nullptr;
}

void RowModelInit(GTypeInstance* instance, gpointer) {
  auto* model = reinterpret_cast<RowModel*>(instance);
  model->rows = 0;
  model->columns = 0;
  model->stamp = 1;
  model->text = nullptr;
}

GtkTreeModelFlags RowModelFlags(GtkTreeModel*) {
  return GtkTreeModelFlags(GTK_TREE_MODEL_LIST_ONLY | GTK_TREE_MODEL_ITERS_PERSIST);
}
gint RowModelColumns(GtkTreeModel* model) { return AsRowModel(model)->columns; }
GType RowModelColumnType(GtkTreeModel*, gint) { return G_TYPE_STRING; }

gboolean RowModelIter(GtkTreeModel* tree, GtkTreeIter* iter, GtkTreePath* path) {
  RowModel* model = AsRowModel(tree);
  if (gtk_tree_path_get_depth(path) != 1) return FALSE;
  const int row = gtk_tree_path_get_indices(path)[0];
  if (row < 0 || row >= model->rows) return FALSE;
  SetIter(model, iter, row);
  return TRUE;
}

GtkTreePath* RowModelPath(GtkTreeModel*, GtkTreeIter* iter) {
  return gtk_tree_path_new_from_indices(RowOf(iter), -1);
}

void RowModelValue(GtkTreeModel* tree, GtkTreeIter* iter, gint column, GValue* value) {
  RowModel* model = AsRowModel(tree);
  g_value_init(value, G_TYPE_STRING);
  const int row = RowOf(iter);
  if (model->text && row < model->rows) {
    g_value_set_string(value, (*model->text)(row, column).c_str());
  }
}

gboolean RowModelNext(GtkTreeModel* tree, GtkTreeIter* iter) {
  RowModel* model = AsRowModel(tree);
  const int next = RowOf(iter) + 1;
  if (next >= model->rows) return FALSE;
  SetIter(model, iter, next);
  return TRUE;
}

gboolean RowModelPrevious(GtkTreeModel* tree, GtkTreeIter* iter) {
  const int previous = RowOf(iter) - 1;
  if (previous < 0) return FALSE;
  SetIter(AsRowModel(tree), iter, previous);
  return TRUE;
}

gboolean RowModelNthChild(GtkTreeModel* tree, GtkTreeIter* iter, GtkTreeIter* parent, gint n) {
  RowModel* model = AsRowModel(tree);
  if (parent || n < 0 || n >= model->rows) return FALSE;
  SetIter(model, iter, n);
  return TRUE;
}

gboolean RowModelChildren(GtkTreeModel* tree, GtkTreeIter* iter, GtkTreeIter* parent) {
  return RowModelNthChild(tree, iter, parent, 0);
}

gboolean RowModelHasChild(GtkTreeModel*, GtkTreeIter*) { return FALSE; }

gint RowModelChildCount(GtkTreeModel* tree, GtkTreeIter* iter) {
  return iter ? 0 : AsRowModel(tree)->rows;
}

gboolean RowModelParent(GtkTreeModel*, GtkTreeIter*, GtkTreeIter*) { return FALSE; }

void RowModelInterfaceInit(gpointer interface, gpointer) {
  auto* iface = static_cast<GtkTreeModelIface*>(interface);
  iface->get_flags = RowModelFlags;
  iface->get_n_columns = RowModelColumns;
  iface->get_column_type = RowModelColumnType;
  iface->get_iter = RowModelIter;
  iface->get_path = RowModelPath;
  iface->get_value = RowModelValue;
  iface->iter_next = RowModelNext;
  iface->iter_previous = RowModelPrevious;
  iface->iter_children = RowModelChildren;
  iface->iter_has_child = RowModelHasChild;
  iface->iter_n_children = RowModelChildCount;
  iface->iter_nth_child = RowModelNthChild;
  iface->iter_parent = RowModelParent;
}

GType RowModelType() {
  static const GType type = [] {
    GTypeInfo info{};
    info.class_size = static_cast<guint16>(sizeof(RowModelClass));
    info.instance_size = static_cast<guint16>(sizeof(RowModel));
    info.instance_init = RowModelInit;
    const GType registered =
        g_type_register_static(G_TYPE_OBJECT, "VclRowModel", &info, GTypeFlags(0));
    const GInterfaceInfo model{RowModelInterfaceInit, nullptr, nullptr};
    g_type_add_interface_static(registered, GTK_TYPE_TREE_MODEL, &model);
    return registered;
  }();
  return type;
}

}  // namespace

namespace vcl {
namespace {

// '&' before a mnemonic, as the layouts write it, to GTK's '_'; a '_' of
// the text itself doubled.
std::string Mnemonic(const std::string& caption) {
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '_') {
      out += "__";
    } else if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] == '&') {
      out += '&';
      ++i;
    } else if (caption[i] == '&') {
      out += '_';
    } else {
      out += caption[i];
    }
  }
  return out;
}

template <class F>
void Connect(gpointer instance, const char* signal, GCallback handler, F* data) {
  g_signal_connect_data(
      instance, signal, handler, data, [](gpointer p, GClosure*) { delete static_cast<F*>(p); },
      GConnectFlags(0));
}

// A child of the form's layout: the widget that is placed, and the one that
// takes the focus and is enabled (a list's tree view inside its scrolling).
class GtkChild : public virtual ControlPeer {
 public:
  GtkChild(GtkLayout* layout, GtkWidget* outer, GtkWidget* inner)
      : layout_(layout), outer_(outer), inner_(inner) {
    // Held, so that they are still there to let go of when the window,
    // which destroys them, goes first.
    g_object_ref_sink(outer_);
    g_object_ref(inner_);
    gtk_layout_put(layout_, outer_, 0, 0);
    gtk_widget_show_all(outer_);
  }
  ~GtkChild() override {
    gtk_widget_destroy(outer_);
    g_object_unref(inner_);
    g_object_unref(outer_);
  }
  GtkChild(const GtkChild&) = delete;
  GtkChild& operator=(const GtkChild&) = delete;

  void SetBounds(int left, int top, int width, int height) override {
    gtk_layout_move(layout_, outer_, left, top);
    gtk_widget_set_size_request(outer_, std::max(1, width), std::max(1, height));
  }
  void SetCaption(const std::string& caption) override {
    if (GTK_IS_LABEL(inner_)) {
      gtk_label_set_text(GTK_LABEL(inner_), caption.c_str());
    } else if (GTK_IS_BUTTON(inner_)) {
      gtk_button_set_label(GTK_BUTTON(inner_), Mnemonic(caption).c_str());
      gtk_button_set_use_underline(GTK_BUTTON(inner_), TRUE);
    }
  }
  void SetEnabled(bool enabled) override { gtk_widget_set_sensitive(inner_, enabled); }
  // The theme's font: the layout names no face for these windows.
  void SetFont(const FontSpec&) override {}
  void SetProgress(int min, int max, int position) override {
    if (!GTK_IS_PROGRESS_BAR(inner_)) return;
    const double span = max - min;
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(inner_),
                                  span > 0 ? std::clamp((position - min) / span, 0.0, 1.0) : 0.0);
  }
  bool Focused() override { return gtk_widget_is_focus(inner_); }
  void SetFocus() override { gtk_widget_grab_focus(inner_); }

  GtkWidget* Inner() const { return inner_; }

 protected:
  GtkLayout* layout_;
  GtkWidget* outer_;
  GtkWidget* inner_;
};

class GtkListView final : public GtkChild, public ListViewPeer {
 public:
  GtkListView(GtkLayout* layout, GtkWidget* scrolled, GtkWidget* tree, ListViewEvents events)
      : GtkChild(layout, scrolled, tree), events_(std::move(events)) {
    model_ = static_cast<RowModel*>(g_object_new(RowModelType(), nullptr));
    model_->text = &events_.text;
    view_ = GTK_TREE_VIEW(tree);
    gtk_tree_view_set_enable_search(view_, FALSE);
    gtk_tree_view_set_headers_clickable(view_, TRUE);
    GtkTreeSelection* selection = gtk_tree_view_get_selection(view_);
    gtk_tree_selection_set_mode(selection, GTK_SELECTION_MULTIPLE);
    g_signal_connect(selection, "changed", G_CALLBACK(OnChanged), this);
    g_signal_connect(tree, "cursor-changed", G_CALLBACK(OnCursor), this);
    g_signal_connect(tree, "row-activated", G_CALLBACK(OnActivated), this);
    g_signal_connect(tree, "key-press-event", G_CALLBACK(OnKey), this);
  }
  ~GtkListView() override {
    gtk_tree_view_set_model(view_, nullptr);
    g_object_unref(model_);
  }

  void SetColumns(const std::vector<ListColumn>& columns) override {
    while (GtkTreeViewColumn* old = gtk_tree_view_get_column(view_, 0))
      gtk_tree_view_remove_column(view_, old);
    columns_.clear();
    gtk_tree_view_set_model(view_, nullptr);
    model_->columns = static_cast<int>(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) {
      GtkCellRenderer* renderer = gtk_cell_renderer_text_new();
      if (columns[i].rightAligned) g_object_set(renderer, "xalign", 1.0f, nullptr);
      GtkTreeViewColumn* column = gtk_tree_view_column_new_with_attributes(
          columns[i].caption.c_str(), renderer, "text", static_cast<gint>(i), nullptr);
      gtk_tree_view_column_set_sizing(column, GTK_TREE_VIEW_COLUMN_FIXED);
      gtk_tree_view_column_set_fixed_width(column, columns[i].width);
      gtk_tree_view_column_set_resizable(column, TRUE);
      gtk_tree_view_column_set_clickable(column, TRUE);
      if (columns[i].rightAligned) gtk_tree_view_column_set_alignment(column, 1.0f);
      auto* click = new std::pair<GtkListView*, int>(this, static_cast<int>(i));
      Connect(column, "clicked", G_CALLBACK(OnColumn), click);
      gtk_tree_view_append_column(view_, column);
      columns_.push_back(column);
    }
    // Every row as tall as the first: the view then never measures them all.
    gtk_tree_view_set_fixed_height_mode(view_, TRUE);
    gtk_tree_view_set_model(view_, GTK_TREE_MODEL(model_));
  }

  void SetSortIndicator(int column, bool ascending) override {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      const bool shown = static_cast<int>(i) == column;
      gtk_tree_view_column_set_sort_indicator(columns_[i], shown);
      if (shown) {
        gtk_tree_view_column_set_sort_order(columns_[i],
                                            ascending ? GTK_SORT_ASCENDING : GTK_SORT_DESCENDING);
      }
    }
  }

  // The view forgets the old rows and learns the new count at once; a
  // model that changed under it row by row would be told of each row.
  void SetRowCount(int count) override {
    gtk_tree_view_set_model(view_, nullptr);
    model_->rows = count;
    ++model_->stamp;
    gtk_tree_view_set_model(view_, GTK_TREE_MODEL(model_));
  }

  std::vector<int> SelectedRows() override {
    std::vector<int> rows;
    GList* paths =
        gtk_tree_selection_get_selected_rows(gtk_tree_view_get_selection(view_), nullptr);
    for (GList* p = paths; p; p = p->next) {
      rows.push_back(gtk_tree_path_get_indices(static_cast<GtkTreePath*>(p->data))[0]);
    }
    g_list_free_full(paths, reinterpret_cast<GDestroyNotify>(gtk_tree_path_free));
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  int CursorRow() override {
    GtkTreePath* path = nullptr;
    gtk_tree_view_get_cursor(view_, &path, nullptr);
    if (!path) return -1;
    const int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
  }

  void SelectRow(int row) override {
    if (row < 0 || row >= model_->rows) return;
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_set_cursor(view_, path, nullptr, FALSE);
    gtk_tree_view_scroll_to_cell(view_, path, nullptr, FALSE, 0, 0);
    gtk_tree_path_free(path);
  }

  std::vector<int> ColumnWidths() override {
    std::vector<int> widths;
    for (GtkTreeViewColumn* column : columns_) {
      widths.push_back(gtk_tree_view_column_get_width(column));
    }
    return widths;
  }

  // The control's own, over both bases.
  void SetBounds(int l, int t, int w, int h) override { GtkChild::SetBounds(l, t, w, h); }
  void SetCaption(const std::string&) override {}
  void SetEnabled(bool e) override { GtkChild::SetEnabled(e); }
  void SetFont(const FontSpec&) override {}
  void SetProgress(int, int, int) override {}
  bool Focused() override { return GtkChild::Focused(); }
  void SetFocus() override { GtkChild::SetFocus(); }

 private:
  static void OnChanged(GtkTreeSelection*, gpointer self) {
    auto* list = static_cast<GtkListView*>(self);
    if (list->events_.selectionChanged) list->events_.selectionChanged();
  }
  static void OnCursor(GtkTreeView*, gpointer self) { OnChanged(nullptr, self); }
  static void OnActivated(GtkTreeView*, GtkTreePath*, GtkTreeViewColumn*, gpointer self) {
    auto* list = static_cast<GtkListView*>(self);
    if (list->events_.activate) list->events_.activate();
  }
  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* list = static_cast<GtkListView*>(self);
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    if (event->keyval == GDK_KEY_space && modifiers == 0 && list->events_.space) {
      list->events_.space();
      return TRUE;
    }
    return FALSE;
  }
  static void OnColumn(GtkTreeViewColumn*, gpointer data) {
    auto* click = static_cast<std::pair<GtkListView*, int>*>(data);
    if (click->first->events_.columnClick) click->first->events_.columnClick(click->second);
  }

  ListViewEvents events_;
  RowModel* model_;
  GtkTreeView* view_;
  std::vector<GtkTreeViewColumn*> columns_;
};

class GtkEdit final : public GtkChild, public EditPeer {
 public:
  GtkEdit(GtkLayout* layout, GtkWidget* entry, std::function<void()> onChange)
      : GtkChild(layout, entry, entry) {
    Connect(entry, "changed", G_CALLBACK(OnChanged),
            new std::function<void()>(std::move(onChange)));
  }
  std::string Text() override { return gtk_entry_get_text(GTK_ENTRY(inner_)); }

  void SetBounds(int l, int t, int w, int h) override { GtkChild::SetBounds(l, t, w, h); }
  void SetCaption(const std::string& text) override {
    gtk_entry_set_text(GTK_ENTRY(inner_), text.c_str());
  }
  void SetEnabled(bool e) override { GtkChild::SetEnabled(e); }
  void SetFont(const FontSpec&) override {}
  void SetProgress(int, int, int) override {}
  bool Focused() override { return GtkChild::Focused(); }
  void SetFocus() override { GtkChild::SetFocus(); }

 private:
  static void OnChanged(GtkEditable*, gpointer callback) {
    (*static_cast<std::function<void()>*>(callback))();
  }
};

class GtkTrackBar final : public GtkChild, public TrackBarPeer {
 public:
  GtkTrackBar(GtkLayout* layout, GtkWidget* scale, std::function<void(int)> onUserMove)
      : GtkChild(layout, scale, scale), onUserMove_(std::move(onUserMove)) {
    gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
    g_signal_connect(scale, "change-value", G_CALLBACK(OnMove), this);
  }
  void SetRange(int max) override {
    max_ = max;
    gtk_range_set_range(GTK_RANGE(inner_), 0, std::max(1, max));
  }
  void SetPosition(int position) override { gtk_range_set_value(GTK_RANGE(inner_), position); }

  void SetBounds(int l, int t, int w, int h) override { GtkChild::SetBounds(l, t, w, h); }
  void SetCaption(const std::string&) override {}
  void SetEnabled(bool e) override { GtkChild::SetEnabled(e); }
  void SetFont(const FontSpec&) override {}
  void SetProgress(int, int, int) override {}
  bool Focused() override { return GtkChild::Focused(); }
  void SetFocus() override { GtkChild::SetFocus(); }

 private:
  static gboolean OnMove(GtkRange*, GtkScrollType, gdouble value, gpointer self) {
    auto* bar = static_cast<GtkTrackBar*>(self);
    bar->onUserMove_(static_cast<int>(std::clamp(value, 0.0, static_cast<double>(bar->max_))));
    return FALSE;
  }
  std::function<void(int)> onUserMove_;
  int max_ = 100;
};

class GtkPlainChild final : public GtkChild {
 public:
  using GtkChild::GtkChild;
};

guint KeyValue(const ShortCut& key) {
  switch (key.key) {
    case ShortCut::Escape:
      return GDK_KEY_Escape;
    case ShortCut::Left:
      return GDK_KEY_Left;
    case ShortCut::Right:
      return GDK_KEY_Right;
    default:
      break;
  }
  if (key.key >= ShortCut::F1 && key.key < ShortCut::F1 + 12)
    return GDK_KEY_F1 + static_cast<guint>(key.key - ShortCut::F1);
  if (key.key >= 'A' && key.key <= 'Z') return GDK_KEY_a + static_cast<guint>(key.key - 'A');
  if (key.key >= '0' && key.key <= '9') return GDK_KEY_0 + static_cast<guint>(key.key - '0');
  return 0;
}

class GtkWidgetForm final : public WidgetFormPeer {
 public:
  explicit GtkWidgetForm(std::function<void()> onCloseRequest)
      : onCloseRequest_(std::move(onCloseRequest)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window_);
    box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), box_);
    menuBar_ = gtk_menu_bar_new();
    gtk_box_pack_start(GTK_BOX(box_), menuBar_, FALSE, FALSE, 0);
    layout_ = gtk_layout_new(nullptr, nullptr);
    gtk_box_pack_start(GTK_BOX(box_), layout_, TRUE, TRUE, 0);
    accelerators_ = gtk_accel_group_new();
    gtk_window_add_accel_group(GTK_WINDOW(window_), accelerators_);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(layout_, "size-allocate", G_CALLBACK(OnAllocate), this);
    // The focus is drawn whichever way it came, key or mouse.
    g_signal_connect(window_, "notify::focus-visible", G_CALLBACK(KeepFocusVisible), nullptr);
    static const GtkTargetEntry kUris[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
    gtk_drag_dest_set(window_, GTK_DEST_DEFAULT_ALL, kUris, 1, GDK_ACTION_COPY);
    g_signal_connect(window_, "drag-data-received", G_CALLBACK(OnDrop), this);
  }
  ~GtkWidgetForm() override {
    if (relayout_) g_source_remove(relayout_);
    children_.clear();
    gtk_widget_destroy(window_);
    g_object_unref(window_);
    g_object_unref(accelerators_);
  }
  GtkWidgetForm(const GtkWidgetForm&) = delete;
  GtkWidgetForm& operator=(const GtkWidgetForm&) = delete;

  std::unique_ptr<ControlPeer> CreateControl(ControlKind kind,
                                             std::function<void()> onClick) override {
    GtkWidget* widget = nullptr;
    switch (kind) {
      case ControlKind::Label:
        widget = gtk_label_new("");
        gtk_label_set_xalign(GTK_LABEL(widget), 0.0f);
        gtk_label_set_ellipsize(GTK_LABEL(widget), PANGO_ELLIPSIZE_END);
        break;
      case ControlKind::Button:
        widget = gtk_button_new_with_label("");
        Connect(widget, "clicked", G_CALLBACK(OnClicked),
                new std::function<void()>(std::move(onClick)));
        break;
      case ControlKind::ProgressBar:
        widget = gtk_progress_bar_new();
        gtk_widget_set_valign(widget, GTK_ALIGN_CENTER);
        break;
    }
    return Track(std::make_unique<GtkPlainChild>(Layout(), widget, widget));
  }

  std::unique_ptr<ListViewPeer> CreateListView(ListViewEvents events) override {
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    GtkWidget* tree = gtk_tree_view_new();
    gtk_container_add(GTK_CONTAINER(scrolled), tree);
    return Track(std::make_unique<GtkListView>(Layout(), scrolled, tree, std::move(events)));
  }
  std::unique_ptr<EditPeer> CreateEdit(std::function<void()> onChange) override {
    return Track(std::make_unique<GtkEdit>(Layout(), gtk_entry_new(), std::move(onChange)));
  }
  std::unique_ptr<TrackBarPeer> CreateTrackBar(std::function<void(int)> onUserMove) override {
    GtkWidget* scale = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0, 100, 1);
    return Track(std::make_unique<GtkTrackBar>(Layout(), scale, std::move(onUserMove)));
  }
  std::unique_ptr<ControlPeer> CreateStatusBar() override {
    GtkWidget* label = gtk_label_new("");
    gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
    gtk_label_set_selectable(GTK_LABEL(label), FALSE);
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(frame), label);
    gtk_widget_set_margin_start(label, 4);
    return Track(std::make_unique<GtkPlainChild>(Layout(), frame, label));
  }

  void SetMenu(const std::vector<MenuSpec>& menus, std::function<void(int)> onItem) override {
    onItem_ = std::move(onItem);
    for (const MenuSpec& menu : menus) {
      GtkWidget* top = gtk_menu_item_new_with_mnemonic(Mnemonic(menu.caption).c_str());
      GtkWidget* items = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(items), accelerators_);
      for (const MenuItemSpec& spec : menu.items) {
        GtkWidget* item = spec.caption.empty()
                              ? gtk_separator_menu_item_new()
                              : gtk_menu_item_new_with_mnemonic(Mnemonic(spec.caption).c_str());
        if (!spec.caption.empty()) {
          Connect(item, "activate", G_CALLBACK(OnMenuItem),
                  new std::pair<GtkWidgetForm*, int>(this, spec.id));
          if (const guint key = KeyValue(spec.shortCut)) {
            const int mods = (spec.shortCut.ctrl ? GDK_CONTROL_MASK : 0) |
                             (spec.shortCut.shift ? GDK_SHIFT_MASK : 0);
            gtk_widget_add_accelerator(item, "activate", accelerators_, key, GdkModifierType(mods),
                                       GTK_ACCEL_VISIBLE);
          }
          menuItems_[spec.id] = item;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(items), item);
      }
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), items);
      gtk_menu_shell_append(GTK_MENU_SHELL(menuBar_), top);
    }
    gtk_widget_show_all(menuBar_);
  }
  void SetMenuItemEnabled(int id, bool enabled) override {
    if (auto item = menuItems_.find(id); item != menuItems_.end())
      gtk_widget_set_sensitive(item->second, enabled);
  }

  void SetClientSize(int width, int height) override {
    width_ = width;
    height_ = height;
    if (gtk_widget_get_visible(window_)) {
      int menu = 0;
      gtk_widget_get_preferred_height(menuBar_, nullptr, &menu);
      gtk_window_resize(GTK_WINDOW(window_), width, height + menu);
    }
  }
  void SetMinClientSize(int width, int height) override {
    gtk_widget_set_size_request(layout_, width, height);
  }
  void ClientSize(int& width, int& height) override {
    if (allocatedWidth_ > 0) {
      width = allocatedWidth_;
      height = allocatedHeight_;
    } else {
      width = width_;
      height = height_;
    }
  }
  void SetOnResize(std::function<void(int, int)> onResize) override {
    onResize_ = std::move(onResize);
  }
  void SetOnDrop(std::function<void(const std::vector<std::string>&)> onDrop) override {
    onDrop_ = std::move(onDrop);
  }

  void SetStyle(const FormStyle&) override {}
  void SetIcon(const IconImage& icon) override {
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
    for (int y = 0; y < icon.height; ++y) {
      for (int x = 0; x < icon.width; ++x) {
        const int index = icon.pixels[static_cast<std::size_t>(y * icon.width + x)];
        guint8* p = pixels + y * stride + x * 4;
        if (index < 0) {
          p[0] = p[1] = p[2] = p[3] = 0;
        } else {
          const auto& rgb = kPalette16[static_cast<std::size_t>(index)];
          p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 255;
        }
      }
    }
    gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
    g_object_unref(pixbuf);
  }
  void SetTabOrder(const std::vector<ControlPeer*>&) override {}
  bool ControlFocused() override {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
    return focus && gtk_widget_is_ancestor(focus, layout_);
  }
  void Show() override {
    int menu = 0;
    gtk_widget_get_preferred_height(menuBar_, nullptr, &menu);
    gtk_window_set_default_size(GTK_WINDOW(window_), width_, height_ + menu);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_widget_show_all(window_);
    gtk_window_set_focus_visible(GTK_WINDOW(window_), TRUE);
    gtk_window_present(GTK_WINDOW(window_));
  }
  void SetBounds(int, int, int, int) override {}
  void SetCaption(const std::string& caption) override {
    gtk_window_set_title(GTK_WINDOW(window_), caption.c_str());
  }
  void SetEnabled(bool enabled) override { gtk_widget_set_sensitive(window_, enabled); }
  void SetFont(const FontSpec&) override {}
  void SetProgress(int, int, int) override {}
  bool Focused() override { return false; }
  void SetFocus() override { gtk_window_present(GTK_WINDOW(window_)); }

 private:
  GtkLayout* Layout() const { return GTK_LAYOUT(layout_); }

  template <class Peer>
  std::unique_ptr<Peer> Track(std::unique_ptr<Peer> peer) {
    children_.push_back(peer.get());
    return peer;
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkWidgetForm*>(self)->onCloseRequest_();
    return TRUE;
  }
  static void OnClicked(GtkButton*, gpointer callback) {
    (*static_cast<std::function<void()>*>(callback))();
  }
  static void OnMenuItem(GtkMenuItem*, gpointer data) {
    auto* item = static_cast<std::pair<GtkWidgetForm*, int>*>(data);
    if (item->first->onItem_) item->first->onItem_(item->second);
  }
  static void KeepFocusVisible(GtkWindow* window, GParamSpec*, gpointer) {
    if (!gtk_window_get_focus_visible(window)) gtk_window_set_focus_visible(window, TRUE);
  }
  // Controls are moved after the allocation, not within it.
  static void OnAllocate(GtkWidget*, GdkRectangle* area, gpointer self) {
    auto* form = static_cast<GtkWidgetForm*>(self);
    if (area->width == form->allocatedWidth_ && area->height == form->allocatedHeight_) return;
    form->allocatedWidth_ = area->width;
    form->allocatedHeight_ = area->height;
    if (!form->relayout_) form->relayout_ = g_idle_add(Relayout, form);
  }
  static gboolean Relayout(gpointer self) {
    auto* form = static_cast<GtkWidgetForm*>(self);
    form->relayout_ = 0;
    if (form->onResize_) form->onResize_(form->allocatedWidth_, form->allocatedHeight_);
    return G_SOURCE_REMOVE;
  }
  static void OnDrop(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* data, guint, guint,
                     gpointer self) {
    auto* form = static_cast<GtkWidgetForm*>(self);
    std::vector<std::string> paths;
    if (gchar** uris = gtk_selection_data_get_uris(data)) {
      for (gchar** uri = uris; *uri; ++uri) {
        if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
          paths.emplace_back(path);
          g_free(path);
        }
      }
      g_strfreev(uris);
    }
    if (paths.empty() || !form->onDrop_) return;
    // Handled once the drag is over: a box shown now would hold its source.
    auto* pending = new std::pair<GtkWidgetForm*, std::vector<std::string>>(form, std::move(paths));
    g_idle_add(
        [](gpointer p) -> gboolean {
          auto* drop = static_cast<std::pair<GtkWidgetForm*, std::vector<std::string>>*>(p);
          drop->first->onDrop_(drop->second);
          delete drop;
          return G_SOURCE_REMOVE;
        },
        pending);
  }

  std::function<void()> onCloseRequest_;
  std::function<void(int)> onItem_;
  std::function<void(int, int)> onResize_;
  std::function<void(const std::vector<std::string>&)> onDrop_;
  GtkWidget* window_;
  GtkWidget* box_;
  GtkWidget* menuBar_;
  GtkWidget* layout_;
  GtkAccelGroup* accelerators_;
  std::map<int, GtkWidget*> menuItems_;
  std::vector<ControlPeer*> children_;
  int width_ = 640, height_ = 480;
  int allocatedWidth_ = 0, allocatedHeight_ = 0;
  guint relayout_ = 0;
};

class GtkWidgetBackend final : public WidgetBackend {
 public:
  std::unique_ptr<WidgetFormPeer> CreateForm(std::function<void()> onCloseRequest) override {
    auto form = std::make_unique<GtkWidgetForm>(std::move(onCloseRequest));
    return form;
  }

  std::optional<std::string> RunFolderDialog(const FolderDialogRequest& request) override {
    // An answer of the program's own, as for the open dialog: GTK records
    // the choices of its own accept answers in the user's recent files.
    constexpr int kChoose = 1;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
        Mnemonic(request.cancelLabel).c_str(), GTK_RESPONSE_CANCEL,
        Mnemonic(request.acceptLabel).c_str(), kChoose, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kChoose);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    std::string start = request.initialDir;
    if (start.empty() || !g_file_test(start.c_str(), G_FILE_TEST_IS_DIR)) {
      gchar* current = g_get_current_dir();
      start = current;
      g_free(current);
    }
    gtk_file_chooser_set_current_folder(chooser, start.c_str());
    std::optional<std::string> chosen;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == kChoose) {
      if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
        chosen = name;
        g_free(name);
      }
    }
    gtk_widget_destroy(dialog);
    return chosen;
  }

  void Post(std::function<void()> task) override {
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          (*static_cast<std::function<void()>*>(p))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
  }

  std::shared_ptr<void> StartTimer(unsigned milliseconds, std::function<void()> tick) override {
    const guint id = g_timeout_add_full(
        G_PRIORITY_DEFAULT, milliseconds,
        [](gpointer p) -> gboolean {
          (*static_cast<std::function<void()>*>(p))();
          return G_SOURCE_CONTINUE;
        },
        new std::function<void()>(std::move(tick)),
        [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
    return std::shared_ptr<void>(GUINT_TO_POINTER(id),
                                 [](void* source) { g_source_remove(GPOINTER_TO_UINT(source)); });
  }
};

}  // namespace

std::unique_ptr<WidgetBackend> CreatePlatformWidgetBackend() {
  return std::make_unique<GtkWidgetBackend>();
}

void KeepToolkitSettingsInMemory() { setenv("GSETTINGS_BACKEND", "memory", 1); }

}  // namespace vcl
