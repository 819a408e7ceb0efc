// Saves the whole X screen as a PNG: screenshot FILE.png
#include <gtk/gtk.h>

#include <cstdio>

#include "tools/ToolArguments.h"

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  if (const auto status = tools::ParseToolArguments(
          argc, argv, {"screenshot", "FILE.png", "Saves the whole X screen as a PNG file.", 1},
          operands)) {
    return *status;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "screenshot: cannot open the display\n");
    return 1;
  }
  GdkWindow* root = gdk_get_default_root_window();
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, 0, 0, gdk_window_get_width(root),
                                               gdk_window_get_height(root));
  GError* error = nullptr;
  if (!shot || !gdk_pixbuf_save(shot, operands[0].c_str(), "png", &error, nullptr)) {
    std::fprintf(stderr, "screenshot: %s\n", error ? error->message : "cannot read the screen");
    return 1;
  }
  g_object_unref(shot);
  return 0;
}
