// A window that a file can be dragged from, as from a file manager, for the
// end-to-end tests of dropping onto a window: drag_source FILE shows a
// button titled "drag source" that offers FILE's URI (text/uri-list).
#include <gtk/gtk.h>

#include <cstdio>

#include "tools/ToolArguments.h"

namespace {

void GiveUri(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer uri) {
  gchar* uris[] = {static_cast<gchar*>(uri), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  if (const auto status = tools::ParseToolArguments(
          argc, argv, {"drag_source", "FILE", "Shows a window that FILE can be dragged from.", 1},
          operands)) {
    return *status;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "drag_source: cannot open the display\n");
    return 1;
  }
  gchar* absolute = g_canonicalize_filename(operands[0].c_str(), nullptr);
  gchar* uri = g_filename_to_uri(absolute, nullptr, nullptr);
  g_free(absolute);
  if (!uri) {
    std::fprintf(stderr, "drag_source: no URI for %s\n", operands[0].c_str());
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* button = gtk_button_new_with_label("drag me");
  gtk_widget_set_size_request(button, 160, 60);
  gtk_container_add(GTK_CONTAINER(window), button);
  static const GtkTargetEntry kUris[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(button, GDK_BUTTON1_MASK, kUris, 1, GDK_ACTION_COPY);
  g_signal_connect(button, "drag-data-get", G_CALLBACK(GiveUri), uri);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  g_free(uri);
  return 0;
}
