// The controls of a sizeable window drawn with GTK 3: a GtkWindow holding a
// menu bar above a GtkLayout, in which every control sits where the form
// puts it (a GtkLayout, unlike a GtkFixed, lets the window shrink again).
// The list view is drawn here, a row at a time as it comes into view.
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "vcl/Widgets.h"
#include "vcl/gtk/ChooserFolders.h"
#include "vcl/gtk/IconPixbuf.h"
#include "vcl/wine/WineEnvironment.h"
#include "vcl/wine/WinePrefix.h"

namespace vcl {
namespace {

// '&' before a mnemonic, as the layouts write it, to GTK's '_'; a '_' of
// the text itself doubled.
std::string Mnemonic(const std::string& caption) {
  // For example "R&&D_1 &Go" comes out as "R&D__1 _Go": the doubled '&' is a literal one, the '_'
  // is escaped, and the single '&' marks G.
  std::string out;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '_') {
      out += "__";
    } else if (caption[i] == '&' && i + 1 < caption.size() && caption[i + 1] == '&') {
      // The pair gives one '&', and the extra step skips its second half, which would otherwise be
      // read as a mnemonic mark.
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

// Connects a handler to a callback object on the heap and takes ownership of it. GLib runs the
// lambda when the closure goes, on disconnection or with the instance, so `data` must come from
// `new` and must not be deleted or shared by the caller.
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
    // Outer and inner may be the same widget, as for a button or an entry. It then carries two
    // references, which the destructor's two unrefs match.
    g_object_ref(inner_);
    gtk_layout_put(layout_, outer_, 0, 0);
    gtk_widget_show_all(outer_);
  }
  ~GtkChild() override {
    // Takes the widget out of the layout. If the window has already destroyed it, this does no
    // harm, as the references taken in the constructor keep the object itself alive until the two
    // lines below.
    gtk_widget_destroy(outer_);
    g_object_unref(inner_);
    g_object_unref(outer_);
  }
  GtkChild(const GtkChild&) = delete;
  GtkChild& operator=(const GtkChild&) = delete;

  void SetBounds(int left, int top, int width, int height) override {
    gtk_layout_move(layout_, outer_, left, top);
    // At least 1 by 1, because GTK reads a size request of -1 as "the natural size" and accepts no
    // other negative. The request is also only a minimum: a widget that needs more room gets more.
    gtk_widget_set_size_request(outer_, std::max(1, width), std::max(1, height));
  }
  void SetCaption(const std::string& caption) override {
    // The kind of the inner widget decides: a label takes the text as it is, a button has its
    // mnemonic converted and underlined. For other widgets the call does nothing, unless a
    // subclass overrides it as GtkEdit does.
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
    // A double, so that the division below is not an integer one: 50 in a range of 0 to 200 gives
    // 0.25. An empty range shows an empty bar instead of dividing by zero, and a position outside
    // the range is held at either end.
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

// A list whose rows exist only as numbers: it draws the rows in view, asking
// for each cell's text as it draws it, so that a list of any length is
// shown, changed and scrolled at the cost of the rows on the screen alone.
// (GTK's own tree view keeps a node for every row, which costs a tenth of a
// second for 100,000 rows each time the list changes.) A header of column
// captions, which a click sorts by; one row selected by a click or the
// arrows, more with Shift and Ctrl; the cursor row framed while the list
// has the focus.
class GtkVirtualList final : public GtkChild, public ListViewPeer {
 public:
  // `frame` is what gets placed, `area` what is drawn on and takes the focus. The adjustment
  // belongs to the scrollbar and counts in rows, not pixels: its value is the first row in view,
  // and each change of it comes back through OnScrolled as a redraw.
  GtkVirtualList(GtkLayout* layout, GtkWidget* frame, GtkWidget* area, GtkWidget* scrollbar,
                 ListViewEvents events)
      : GtkChild(layout, frame, area), events_(std::move(events)) {
    adjustment_ = gtk_range_get_adjustment(GTK_RANGE(scrollbar));
    gtk_widget_set_can_focus(area, TRUE);
    // A drawing area gets no mouse or key events unless it asks for them, nor the focus unless it
    // is allowed it as above.
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK |
                                    GDK_KEY_PRESS_MASK | GDK_FOCUS_CHANGE_MASK);
    g_signal_connect(area, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(area, "button-press-event", G_CALLBACK(OnButton), this);
    g_signal_connect(area, "scroll-event", G_CALLBACK(OnScroll), this);
    g_signal_connect(area, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(area, "focus-in-event", G_CALLBACK(OnFocus), this);
    g_signal_connect(area, "focus-out-event", G_CALLBACK(OnFocus), this);
    g_signal_connect(area, "size-allocate", G_CALLBACK(OnSize), this);
    g_signal_connect(adjustment_, "value-changed", G_CALLBACK(OnScrolled), this);
    // The style class of lists and text views, so that the theme treats the area as one of them.
    gtk_style_context_add_class(gtk_widget_get_style_context(area), GTK_STYLE_CLASS_VIEW);
  }

  void SetColumns(const std::vector<ListColumn>& columns) override {
    columns_ = columns;
    gtk_widget_queue_draw(inner_);
  }
  void SetSortIndicator(int column, bool ascending) override {
    sortColumn_ = column;
    ascending_ = ascending;
    gtk_widget_queue_draw(inner_);
  }
  // Starts the list afresh: the selection, the cursor and the anchor are dropped and the view
  // returns to the top, without a call to SelectionChanged. Also the way to show changed contents,
  // as no cell text is kept here.
  void SetRowCount(int count) override {
    rows_ = std::max(0, count);
    // One flag for each row. The drawing and the mouse handler index this by row number after
    // checking against rows_ alone, so the two must change together.
    selected_.assign(static_cast<std::size_t>(rows_), false);
    cursor_ = anchor_ = -1;
    // The range goes first, so that the value set next is judged against the new number of rows.
    UpdateScrollbar();
    gtk_adjustment_set_value(adjustment_, 0);
    gtk_widget_queue_draw(inner_);
  }
  std::vector<int> SelectedRows() override {
    std::vector<int> rows;
    for (int row = 0; row < rows_; ++row) {
      if (selected_[static_cast<std::size_t>(row)]) rows.push_back(row);
    }
    return rows;
  }
  int CursorRow() override { return cursor_; }
  // A row out of range is ignored, not moved to the nearest one. Otherwise this acts like a plain
  // click: the row alone is selected, scrolled into view, and SelectionChanged is called.
  void SelectRow(int row) override {
    if (row < 0 || row >= rows_) return;
    MoveCursor(row, false, false);
  }
  std::vector<int> ColumnWidths() override {
    std::vector<int> widths;
    for (const ListColumn& column : columns_) widths.push_back(column.Width);
    return widths;
  }

 private:
  // Measured on first use and then kept, with 0 meaning not yet measured. The sample mixes Latin
  // letters with a Han character, since the fallback font of the latter may be taller. The 6 added
  // are the 3 pixels above and below the text that OnDraw leaves.
  int RowHeight() {
    if (rowHeight_ == 0) {
      PangoLayout* layout = gtk_widget_create_pango_layout(inner_, "Ag漢");
      int height = 0;
      pango_layout_get_pixel_size(layout, nullptr, &height);
      g_object_unref(layout);
      rowHeight_ = height + 6;
    }
    return rowHeight_;
  }
  int HeaderHeight() { return RowHeight() + 2; }
  // Whole rows only: with an area 405 high, a header of 22 and rows of 20, 383 / 20 gives 19,
  // though OnDraw also paints the part of a twentieth. At least 1, so that paging still moves and
  // the page is not zero before the area has a size.
  int VisibleRows() {
    const int height = gtk_widget_get_allocated_height(inner_) - HeaderHeight();
    return std::max(1, height / RowHeight());
  }
  // The adjustment may stand between two rows after smooth scrolling; the fraction is cut off, so
  // the view starts on a whole row.
  int Top() { return static_cast<int>(gtk_adjustment_get_value(adjustment_)); }
  void UpdateScrollbar() {
    const int page = VisibleRows();
    // Keeps the first row where it is unless that would leave blank space below the last one. With
    // 100 rows and the view at 80, a page that grows from 20 rows to 30 pulls it back to 70. A
    // page as long as the whole list leaves nothing to scroll.
    gtk_adjustment_configure(adjustment_, std::min<double>(Top(), std::max(0, rows_ - page)), 0,
                             rows_, 1, page, std::min(page, rows_));
  }
  // Scrolls by as little as brings the row into view. With rows 10 to 14 showing, a page of 5, row
  // 17 makes the top 17 - 5 + 1 = 13, so that it becomes the last whole row; a row above the view
  // becomes the first.
  void ScrollTo(int row) {
    const int top = Top(), page = VisibleRows();
    if (row < top) {
      gtk_adjustment_set_value(adjustment_, row);
    } else if (row >= top + page) {
      gtk_adjustment_set_value(adjustment_, row - page + 1);
    }
  }
  // The cursor to `row`: alone selected, or with Shift the rows from the
  // anchor to it, or with Ctrl the selection kept.
  void MoveCursor(int row, bool extend, bool keep) {
    row = std::clamp(row, 0, rows_ - 1);
    if (row < 0) return;
    // The anchor stays put while the range is rebuilt from it, so repeated Shift moves grow and
    // shrink the same range: from anchor 5, going to 8 selects 5 to 8, and then going to 3 selects
    // 3 to 5. Without an anchor, Shift alone acts as a plain move.
    if (extend && anchor_ >= 0) {
      std::fill(selected_.begin(), selected_.end(), false);
      for (int r = std::min(anchor_, row); r <= std::max(anchor_, row); ++r)
        selected_[static_cast<std::size_t>(r)] = true;
    } else if (!keep) {
      // A plain move also sets the anchor from which a later Shift move extends. With `keep`,
      // neither the flags nor the anchor change here; OnButton has dealt with both.
      std::fill(selected_.begin(), selected_.end(), false);
      selected_[static_cast<std::size_t>(row)] = true;
      anchor_ = row;
    }
    cursor_ = row;
    ScrollTo(row);
    gtk_widget_queue_draw(inner_);
    // Called last, when the flags, the cursor and the scroll position agree, so that the handler
    // may ask for SelectedRows or CursorRow. It is called for each move, even one that ends on the
    // same row.
    if (events_.SelectionChanged) events_.SelectionChanged();
  }
  // Adds up the widths from the left edge until they pass `x`: with columns of 100 and 50, x = 120
  // is column 1, while x = 150 lies past the last one and gives -1.
  int ColumnAt(double x) const {
    double left = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      left += columns_[i].Width;
      if (x < left) return static_cast<int>(i);
    }
    return -1;
  }

  // A theme need not define a colour of this name; `out` is filled either way.
  static void Color(GtkStyleContext* style, const char* name, GdkRGBA fallback, GdkRGBA& out) {
    if (!gtk_style_context_lookup_color(style, name, &out)) out = fallback;
  }

  // Paints the whole list from the current state: background, header, then the rows from Top()
  // down to the lower edge. Nothing drawn is kept, so whatever changes the look of the list has to
  // queue a redraw.
  static gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer self) {
    auto* list = static_cast<GtkVirtualList*>(self);
    GtkStyleContext* style = gtk_widget_get_style_context(widget);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    GdkRGBA base, text, header, selectedBg, selectedFg, border;
    Color(style, "theme_base_color", {1, 1, 1, 1}, base);
    Color(style, "theme_text_color", {0, 0, 0, 1}, text);
    Color(style, "theme_bg_color", {0.93, 0.93, 0.92, 1}, header);
    Color(style, "theme_selected_bg_color", {0.2, 0.4, 0.8, 1}, selectedBg);
    Color(style, "theme_selected_fg_color", {1, 1, 1, 1}, selectedFg);
    Color(style, "borders", {0.7, 0.7, 0.7, 1}, border);
    gdk_cairo_set_source_rgba(cr, &base);
    cairo_paint(cr);
    const int rowHeight = list->RowHeight(), headerHeight = list->HeaderHeight();
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, nullptr);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    // Draws one text, for the header and rows alike, reusing a single Pango layout. The width is
    // less by 8 for the margins of 4 on each side, and in Pango units, which is what makes
    // ellipsis and right alignment work. It leaves the source colour set to `colour`.
    auto cell = [&](const std::string& value, double left, double top, int cellWidth, bool right,
                    const GdkRGBA& colour) {
      pango_layout_set_text(layout, value.c_str(), -1);
      pango_layout_set_width(layout, std::max(1, cellWidth - 8) * PANGO_SCALE);
      pango_layout_set_alignment(layout, right ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT);
      gdk_cairo_set_source_rgba(cr, &colour);
      cairo_move_to(cr, left + 4, top + 3);
      pango_cairo_show_layout(cr, layout);
    };
    // The header.
    gdk_cairo_set_source_rgba(cr, &header);
    cairo_rectangle(cr, 0, 0, width, headerHeight);
    cairo_fill(cr);
    double left = 0;
    for (std::size_t i = 0; i < list->columns_.size(); ++i) {
      const ListColumn& column = list->columns_[i];
      std::string caption = column.Caption;
      if (static_cast<int>(i) == list->sortColumn_) caption += list->ascending_ ? " ▲" : " ▼";
      cell(caption, left, 0, column.Width, column.RightAligned, text);
      // Set again for each column, as drawing the caption has changed the source colour.
      gdk_cairo_set_source_rgba(cr, &border);
      cairo_rectangle(cr, left + column.Width - 1, 2, 1, headerHeight - 4);
      cairo_fill(cr);
      left += column.Width;
    }
    cairo_rectangle(cr, 0, headerHeight - 1, width, 1);
    cairo_fill(cr);
    // The rows in view.
    const int top = list->Top();
    const bool focused = gtk_widget_has_focus(widget);
    for (int row = top; row < list->rows_; ++row) {
      const double y = headerHeight + (row - top) * rowHeight;
      // Stops at the first row that starts below the area, so the cost depends on the height of
      // the area and not on rows_. A row cut off by the edge is still drawn.
      if (y >= height) break;
      const bool selected = list->selected_[static_cast<std::size_t>(row)];
      if (selected) {
        gdk_cairo_set_source_rgba(cr, &selectedBg);
        cairo_rectangle(cr, 0, y, width, rowHeight);
        cairo_fill(cr);
      }
      left = 0;
      for (std::size_t i = 0; i < list->columns_.size(); ++i) {
        const ListColumn& column = list->columns_[i];
        // The text is fetched anew at each redraw, so the callback should be quick and must accept
        // any row below the count last given to SetRowCount.
        const std::string value =
            list->events_.Text ? list->events_.Text(row, static_cast<int>(i)) : std::string();
        cell(value, left, y, column.Width, column.RightAligned, selected ? selectedFg : text);
        left += column.Width;
      }
      if (focused && row == list->cursor_) {
        // The focus, always drawn.
        gdk_cairo_set_source_rgba(cr, selected ? &selectedFg : &text);
        const double dash = 1;
        cairo_set_dash(cr, &dash, 1, 0);
        cairo_set_line_width(cr, 1);
        // Cairo centres a line on its path, so the half pixels put a line one pixel wide onto one
        // row or column of pixels instead of blurring it over two.
        cairo_rectangle(cr, 1.5, y + 0.5, width - 3, rowHeight - 1);
        cairo_stroke(cr);
        // Back to solid lines, since the context keeps its dashes for whatever is stroked next.
        cairo_set_dash(cr, nullptr, 0, 0);
      }
    }
    // With no cursor row to frame, the frame goes round the whole area below the header, so that
    // the focus still shows.
    if (focused && list->cursor_ < 0) {
      gtk_render_focus(style, cr, 1, headerHeight + 1, width - 2, height - headerHeight - 2);
    }
    g_object_unref(layout);
    return TRUE;
  }

  // Any button gives the list the focus, but only the first one goes further. Clicks on the header
  // go to ColumnClick; clicks on a row change the selection through MoveCursor.
  static gboolean OnButton(GtkWidget* widget, GdkEventButton* event, gpointer self) {
    auto* list = static_cast<GtkVirtualList*>(self);
    gtk_widget_grab_focus(widget);
    if (event->button != 1) return FALSE;
    if (event->y < list->HeaderHeight()) {
      const int column = list->ColumnAt(event->x);
      // GTK sends a double click as two ordinary presses and a GDK_2BUTTON_PRESS besides. The test
      // of the type keeps that extra event from counting as a third click on the column.
      if (event->type == GDK_BUTTON_PRESS && column >= 0 && list->events_.ColumnClick)
        list->events_.ColumnClick(column);
      return TRUE;
    }
    // With the top at row 10, a header of 22 and rows of 20, y = 65 gives 43 / 20, cut to 2, so
    // row 12.
    const int row =
        list->Top() + static_cast<int>((event->y - list->HeaderHeight()) / list->RowHeight());
    // A click in the blank space below the last row leaves the selection and the cursor as they
    // are.
    if (row >= list->rows_) return TRUE;
    // The ordinary presses that come before this event have already moved the cursor to the row,
    // so Activate finds it in place.
    if (event->type == GDK_2BUTTON_PRESS) {
      if (list->events_.Activate) list->events_.Activate();
      return TRUE;
    }
    if (event->type != GDK_BUTTON_PRESS) return TRUE;
    const bool ctrl = event->state & GDK_CONTROL_MASK, shift = event->state & GDK_SHIFT_MASK;
    // Ctrl turns over this one row and makes it the anchor, which must happen before MoveCursor:
    // called with `keep`, that only moves the cursor and reports the change. With Shift held too,
    // the range from the anchor wins.
    if (ctrl && !shift) {
      list->selected_[static_cast<std::size_t>(row)] =
          !list->selected_[static_cast<std::size_t>(row)];
      list->anchor_ = row;
    }
    list->MoveCursor(row, shift, ctrl);
    return TRUE;
  }

  static gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
    auto* list = static_cast<GtkVirtualList*>(self);
    double step = 0;
    if (event->direction == GDK_SCROLL_UP) step = -3;
    if (event->direction == GDK_SCROLL_DOWN) step = 3;
    // One unit of smooth movement is three rows, like one notch of a wheel. Small steps add up in
    // the adjustment, which keeps fractions: four events of 0.1 starting from row 0 reach 1.2 and
    // so show row 1 at the top.
    if (event->direction == GDK_SCROLL_SMOOTH) step = event->delta_y * 3;
    // GTK holds the value within the range of the adjustment, so scrolling past either end stops
    // there.
    gtk_adjustment_set_value(list->adjustment_, gtk_adjustment_get_value(list->adjustment_) + step);
    return TRUE;
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* list = static_cast<GtkVirtualList*>(self);
    // Drops Caps Lock, Num Lock and the mouse buttons from the state; otherwise Space with Num
    // Lock on would count as having a modifier.
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    const bool shift = modifiers & GDK_SHIFT_MASK, ctrl = modifiers & GDK_CONTROL_MASK;
    // `cursor` is a starting point that is never negative, for the paging keys. The arrow keys
    // test cursor_ itself, so that the first press in a list without a cursor lands on row 0 and
    // not on row 1.
    const int page = list->VisibleRows(), cursor = std::max(list->cursor_, 0);
    switch (event->keyval) {
      case GDK_KEY_Up:
      case GDK_KEY_KP_Up:
        list->MoveCursor(list->cursor_ < 0 ? 0 : cursor - 1, shift, false);
        return TRUE;
      case GDK_KEY_Down:
      case GDK_KEY_KP_Down:
        list->MoveCursor(list->cursor_ < 0 ? 0 : cursor + 1, shift, false);
        return TRUE;
      case GDK_KEY_Page_Up:
      case GDK_KEY_KP_Page_Up:
        list->MoveCursor(cursor - page, shift, false);
        return TRUE;
      case GDK_KEY_Page_Down:
      case GDK_KEY_KP_Page_Down:
        list->MoveCursor(cursor + page, shift, false);
        return TRUE;
      case GDK_KEY_Home:
      case GDK_KEY_KP_Home:
        list->MoveCursor(0, shift, false);
        return TRUE;
      case GDK_KEY_End:
      case GDK_KEY_KP_End:
        list->MoveCursor(list->rows_ - 1, shift, false);
        return TRUE;
      case GDK_KEY_a:
      // Caps Lock or Shift turns the key value into the capital, hence both cases. The cursor and
      // the anchor stay where they were, so a Shift move afterwards starts again from the old
      // anchor.
      case GDK_KEY_A:
        if (!ctrl) return FALSE;
        std::fill(list->selected_.begin(), list->selected_.end(), true);
        gtk_widget_queue_draw(list->inner_);
        if (list->events_.SelectionChanged) list->events_.SelectionChanged();
        return TRUE;
      case GDK_KEY_space:
        // FALSE hands the key back to GTK, here and for the keys not listed, so that moving the
        // focus with Tab and the like goes on working.
        if (modifiers != 0) return FALSE;
        if (list->events_.Space) list->events_.Space();
        return TRUE;
      case GDK_KEY_Return:
      case GDK_KEY_KP_Enter:
      case GDK_KEY_ISO_Enter:
        if (list->events_.Activate) list->events_.Activate();
        return TRUE;
      default:
        return FALSE;
    }
  }

  static gboolean OnFocus(GtkWidget* widget, GdkEventFocus*, gpointer) {
    // The frame round the cursor row depends on the focus, so both gaining and losing it need a
    // redraw. FALSE lets GTK's own handling follow.
    gtk_widget_queue_draw(widget);
    return FALSE;
  }
  static void OnSize(GtkWidget*, GdkRectangle*, gpointer self) {
    // The height decides how many rows make a page, so the scrollbar has to be set up again with
    // each new size.
    static_cast<GtkVirtualList*>(self)->UpdateScrollbar();
  }
  static void OnScrolled(GtkAdjustment*, gpointer self) {
    gtk_widget_queue_draw(static_cast<GtkVirtualList*>(self)->inner_);
  }

  ListViewEvents events_;
  // Borrowed from the scrollbar, which lives as long as the frame that GtkChild holds.
  GtkAdjustment* adjustment_;
  std::vector<ListColumn> columns_;
  std::vector<bool> selected_;
  // A cursor or anchor of -1 means none. The anchor is the fixed end of a Shift range, the cursor
  // its moving end.
  int rows_ = 0, cursor_ = -1, anchor_ = -1, rowHeight_ = 0;
  // The column whose caption carries the arrow, or -1 for none. The list does not sort: it shows
  // what SetSortIndicator was told, and the order is up to whoever supplies the cell texts.
  int sortColumn_ = -1;
  bool ascending_ = true;
};

class GtkEdit final : public GtkChild, public EditPeer {
 public:
  GtkEdit(GtkLayout* layout, GtkWidget* entry, std::function<void()> onChange)
      : GtkChild(layout, entry, entry) {
    // GTK emits "changed" for text set by the program as well as for typing, so `onChange` also
    // runs from within SetCaption when that changes the text. It must be callable, as OnChanged
    // does not test it.
    Connect(entry, "changed", G_CALLBACK(OnChanged),
            new std::function<void()>(std::move(onChange)));
  }
  std::string Text() override { return gtk_entry_get_text(GTK_ENTRY(inner_)); }

  // For an entry the caption is its contents. GtkChild's version knows labels and buttons only and
  // would leave the entry as it is.
  void SetCaption(const std::string& text) override {
    gtk_entry_set_text(GTK_ENTRY(inner_), text.c_str());
  }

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
    // "change-value" comes from the user's moves and not from gtk_range_set_value, so SetPosition
    // can follow playback or the like without calling `onUserMove` back.
    g_signal_connect(scale, "change-value", G_CALLBACK(OnMove), this);
  }
  void SetRange(int max) override {
    max_ = max;
    // GTK wants a range that is not empty, so a max of 0 still gives the scale 0 to 1. max_ keeps
    // the 0, and OnMove then reports 0 wherever the slider is dragged.
    gtk_range_set_range(GTK_RANGE(inner_), 0, std::max(1, max));
  }
  void SetPosition(int position) override { gtk_range_set_value(GTK_RANGE(inner_), position); }

 private:
  static gboolean OnMove(GtkRange*, GtkScrollType, gdouble value, gpointer self) {
    auto* bar = static_cast<GtkTrackBar*>(self);
    // GTK passes the value as asked for, before it is held to the range, so it may lie beyond
    // either end. It is clamped here and cut to a whole number: 41.9 is reported as 41.
    bar->onUserMove_(static_cast<int>(std::clamp(value, 0.0, static_cast<double>(bar->max_))));
    // FALSE lets GTK go on and move the slider itself.
    return FALSE;
  }
  std::function<void(int)> onUserMove_;
  int max_ = 100;
};

// For the label, the button, the progress bar and the status bar, which need nothing beyond
// GtkChild: its methods tell them apart by the type of the inner widget.
class GtkPlainChild final : public GtkChild {
 public:
  using GtkChild::GtkChild;
};

// Turns a key of the layouts into GDK's value, or 0 for one it does not know, which SetMenu takes
// as no shortcut. F5, for instance, is four past F1 and so becomes GDK_KEY_F5.
guint KeyValue(const ShortCut& key) {
  switch (key.Key) {
    case ShortCut::Escape:
      return GDK_KEY_Escape;
    case ShortCut::Left:
      return GDK_KEY_Left;
    case ShortCut::Right:
      return GDK_KEY_Right;
    default:
      break;
  }
  if (key.Key >= ShortCut::F1 && key.Key < ShortCut::F1 + 12)
    return GDK_KEY_F1 + static_cast<guint>(key.Key - ShortCut::F1);
  // The small letter, as GTK matches accelerators by the lower-case key value, with Shift given
  // apart in the modifiers.
  if (key.Key >= 'A' && key.Key <= 'Z') return GDK_KEY_a + static_cast<guint>(key.Key - 'A');
  if (key.Key >= '0' && key.Key <= '9') return GDK_KEY_0 + static_cast<guint>(key.Key - '0');
  return 0;
}

// One top-level window. The widgets belong to GTK's tree under window_; the peers handed out
// belong to the caller and hold references of their own. A new size travels from OnAllocate
// through an idle call to onResize_, which is where the program places its controls.
class GtkWidgetForm final : public WidgetFormPeer {
 public:
  explicit GtkWidgetForm(std::function<void()> onCloseRequest)
      : onCloseRequest_(std::move(onCloseRequest)) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // GTK itself owns the first reference to a top-level window and drops it when the window is
    // destroyed. This second one keeps window_ valid until the destructor lets it go.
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
    // With the default behaviours on, GTK accepts the drag, fetches the data and finishes the drop
    // itself, which leaves OnDrop only the data to read. The whole window is the target, not a
    // single control.
    gtk_drag_dest_set(window_, GTK_DEST_DEFAULT_ALL, kUris, 1, GDK_ACTION_COPY);
    g_signal_connect(window_, "drag-data-received", G_CALLBACK(OnDrop), this);
  }
  ~GtkWidgetForm() override {
    // A relayout still waiting would otherwise run with a pointer to a form that is gone.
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
        // The size set by SetBounds is only a minimum, and a plain label asks for the width of its
        // full text. Ellipsis makes that need small, so a long caption is cut instead of spreading
        // over its neighbours.
        gtk_label_set_ellipsize(GTK_LABEL(widget), PANGO_ELLIPSIZE_END);
        break;
      case ControlKind::Button:
        widget = gtk_button_new_with_label("");
        // `onClick` is used for buttons alone, and there it must be callable, as OnClicked does
        // not test it.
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
    GtkWidget* frame = gtk_frame_new(nullptr);
    gtk_frame_set_shadow_type(GTK_FRAME(frame), GTK_SHADOW_IN);
    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    GtkWidget* area = gtk_drawing_area_new();
    // Without an adjustment given, the scrollbar makes its own, which GtkVirtualList then takes
    // over as its scroll position.
    GtkWidget* scrollbar = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, nullptr);
    // The area takes all the width that the scrollbar, packed without expanding, leaves over.
    gtk_box_pack_start(GTK_BOX(row), area, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(row), scrollbar, FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(frame), row);
    return Track(
        std::make_unique<GtkVirtualList>(Layout(), frame, area, scrollbar, std::move(events)));
  }
  std::unique_ptr<EditPeer> CreateEdit(std::function<void()> onChange) override {
    return Track(std::make_unique<GtkEdit>(Layout(), gtk_entry_new(), std::move(onChange)));
  }
  std::unique_ptr<TrackBarPeer> CreateTrackBar(std::function<void(int)> onUserMove) override {
    // The 0 to 100 here agree with the initial max_ of GtkTrackBar; SetRange changes both
    // together.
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
    // The frame is what gets placed and the label is the inner widget, so SetBounds moves the one
    // and SetCaption writes to the other.
    return Track(std::make_unique<GtkPlainChild>(Layout(), frame, label));
  }

  // Adds the menus to the bar without removing any, so a second call extends it. The callback is
  // kept in the form and each item carries only the form and its id, so the callback set last
  // serves all the items.
  void SetMenu(const std::vector<MenuSpec>& menus, std::function<void(int)> onItem) override {
    onItem_ = std::move(onItem);
    for (const MenuSpec& menu : menus) {
      GtkWidget* top = gtk_menu_item_new_with_mnemonic(Mnemonic(menu.Caption).c_str());
      GtkWidget* items = gtk_menu_new();
      gtk_menu_set_accel_group(GTK_MENU(items), accelerators_);
      for (const MenuItemSpec& spec : menu.Items) {
        // An empty caption stands for a separator, which gets no handler, no shortcut and no entry
        // in menuItems_.
        GtkWidget* item = spec.Caption.empty()
                              ? gtk_separator_menu_item_new()
                              : gtk_menu_item_new_with_mnemonic(Mnemonic(spec.Caption).c_str());
        if (!spec.Caption.empty()) {
          Connect(item, "activate", G_CALLBACK(OnMenuItem),
                  new std::pair<GtkWidgetForm*, int>(this, spec.Id));
          // A key value of 0 means no shortcut. Ctrl with 'O', for example, becomes GDK_KEY_o with
          // GDK_CONTROL_MASK; GTK shows it beside the caption and activates the item as a click
          // would.
          if (const guint key = KeyValue(spec.ShortCut)) {
            const int mods = (spec.ShortCut.Ctrl ? GDK_CONTROL_MASK : 0) |
                             (spec.ShortCut.Shift ? GDK_SHIFT_MASK : 0);
            gtk_widget_add_accelerator(item, "activate", accelerators_, key, GdkModifierType(mods),
                                       GTK_ACCEL_VISIBLE);
          }
          menuItems_[spec.Id] = item;
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(items), item);
      }
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), items);
      gtk_menu_shell_append(GTK_MENU_SHELL(menuBar_), top);
    }
    // Done here and not left to the showing of the window, because Show measures the height of the
    // bar before that.
    gtk_widget_show_all(menuBar_);
  }
  void SetMenuItemEnabled(int id, bool enabled) override {
    // An id that is not in the menus is ignored. GTK also holds back the shortcut of an item that
    // is disabled.
    if (auto item = menuItems_.find(id); item != menuItems_.end())
      gtk_widget_set_sensitive(item->second, enabled);
  }

  void SetClientSize(int width, int height) override {
    width_ = width;
    height_ = height;
    // The client size is that of the layout, so the menu bar's height is added: 640 by 480 under a
    // bar of 27 makes a window of 640 by 507. Before the window is visible the size is only noted,
    // and Show applies it.
    if (gtk_widget_get_visible(window_)) {
      int menu = 0;
      gtk_widget_get_preferred_height(menuBar_, nullptr, &menu);
      gtk_window_resize(GTK_WINDOW(window_), width, height + menu);
    }
  }
  void SetMinClientSize(int width, int height) override {
    // Asked of the layout and not of the window, so that GTK adds the menu bar's height to the
    // minimum by itself.
    gtk_widget_set_size_request(layout_, width, height);
  }
  void ClientSize(int& width, int& height) override {
    // The real size once GTK has laid the window out, which the user may have changed; until then
    // the size last asked for.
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
    GdkPixbuf* pixbuf = IconPixbuf(icon);
    gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
    // The window holds a reference of its own, so the one from IconPixbuf is given back.
    g_object_unref(pixbuf);
  }
  void SetTabOrder(const std::vector<ControlPeer*>&) override {}
  bool ControlFocused() override {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
    // True only for a widget inside the layout: the focus may also be nowhere, or in the menu bar.
    return focus && gtk_widget_is_ancestor(focus, layout_);
  }
  void Show() override {
    int menu = 0;
    gtk_widget_get_preferred_height(menuBar_, nullptr, &menu);
    // The default size counts only if set before the window is first shown, and it includes the
    // menu bar as in SetClientSize.
    gtk_window_set_default_size(GTK_WINDOW(window_), width_, height_ + menu);
    gtk_window_set_position(GTK_WINDOW(window_), GTK_WIN_POS_CENTER);
    gtk_widget_show_all(window_);
    gtk_window_set_focus_visible(GTK_WINDOW(window_), TRUE);
    gtk_window_present(GTK_WINDOW(window_));
  }
  // The place given is ignored: Show centres the window, and its size goes through SetClientSize.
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
    // TRUE stops GTK from destroying the window by itself. The close button is just a request, and
    // the window goes when the form is deleted.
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
    // Setting the property notifies again and so comes back here; the test ends that after one
    // round.
    if (!gtk_window_get_focus_visible(window)) gtk_window_set_focus_visible(window, TRUE);
  }
  // Controls are moved after the allocation, not within it.
  static void OnAllocate(GtkWidget*, GdkRectangle* area, gpointer self) {
    auto* form = static_cast<GtkWidgetForm*>(self);
    // Moving controls can bring another allocation of the same size. Without this test each
    // relayout could cause the next, without end.
    if (area->width == form->allocatedWidth_ && area->height == form->allocatedHeight_) return;
    form->allocatedWidth_ = area->width;
    form->allocatedHeight_ = area->height;
    // While one relayout waits, further sizes only overwrite the numbers above, so a quick series
    // of them ends in one call with the latest.
    if (!form->relayout_) form->relayout_ = g_idle_add(Relayout, form);
  }
  static gboolean Relayout(gpointer self) {
    auto* form = static_cast<GtkWidgetForm*>(self);
    // Cleared before the callback, so that a size change made within it can queue a new relayout,
    // and so that the destructor does not remove a source that has already run.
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
  // The items by id, for SetMenuItemEnabled. The pointers are borrowed from the menu bar, and
  // separators are not among them.
  std::map<int, GtkWidget*> menuItems_;
  std::vector<ControlPeer*> children_;
  // The client size last asked for, without the menu bar.
  int width_ = 640, height_ = 480;
  // The size GTK last gave the layout, 0 until the first allocation.
  int allocatedWidth_ = 0, allocatedHeight_ = 0;
  // The id of the idle source that waits to run Relayout, or 0 when there is none.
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
    const FoldersTheChooserMakes madeFolders;
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        request.Title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
        Mnemonic(request.CancelLabel).c_str(), GTK_RESPONSE_CANCEL,
        Mnemonic(request.AcceptLabel).c_str(), kChoose, nullptr);
    madeFolders.RemoveThoseLeftEmpty();
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kChoose);
    // Only local places, so that a choice has a path in the file system to return.
    gtk_file_chooser_set_local_only(chooser, TRUE);
    gtk_file_chooser_set_create_folders(chooser, TRUE);
    std::string start = request.InitialDir;
    // A start folder that is empty or no longer exists is replaced by the current directory.
    if (start.empty() || !g_file_test(start.c_str(), G_FILE_TEST_IS_DIR)) {
      gchar* current = g_get_current_dir();
      start = current;
      g_free(current);
    }
    gtk_file_chooser_set_current_folder(chooser, start.c_str());
    std::optional<std::string> chosen;
    // Runs a main loop of its own until the dialog is answered, so timers and posted tasks go on
    // meanwhile. Cancel and closing the window give other responses, which leave the result empty.
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == kChoose) {
      if (gchar* name = gtk_file_chooser_get_filename(chooser)) {
        chosen = name;
        g_free(name);
      }
    }
    // Only after the name has been read, since the chooser goes with the dialog.
    gtk_widget_destroy(dialog);
    return chosen;
  }

  void Post(std::function<void()> task) override {
    // Queues the task for the main loop, which GLib allows from any thread. The default priority,
    // higher than that of a usual idle call, keeps tasks from waiting behind redraws. The last
    // lambda frees the task whether the source has run or was removed before.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer p) -> gboolean {
          (*static_cast<std::function<void()>*>(p))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
  }

  // The handle returned is the timer's life: when its last copy goes, the source is removed and
  // the tick function freed with it. A caller that drops the result at once therefore gets no
  // ticks.
  std::shared_ptr<void> StartTimer(unsigned milliseconds, std::function<void()> tick) override {
    const guint id = g_timeout_add_full(
        G_PRIORITY_DEFAULT, milliseconds,
        [](gpointer p) -> gboolean {
          (*static_cast<std::function<void()>*>(p))();
          return G_SOURCE_CONTINUE;
        },
        new std::function<void()>(std::move(tick)),
        [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
    // The pointer is no address but the source's id packed into one, so it must not be
    // dereferenced; the deleter unpacks it again.
    return std::shared_ptr<void>(GUINT_TO_POINTER(id),
                                 [](void* source) { g_source_remove(GPOINTER_TO_UINT(source)); });
  }
};

}  // namespace

// The one name this code gives to the outside; all the classes above are reached through the
// interfaces of the backend it returns.
std::unique_ptr<WidgetBackend> CreatePlatformWidgetBackend() {
  return std::make_unique<GtkWidgetBackend>();
}

}  // namespace vcl
