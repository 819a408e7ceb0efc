// Saves the X screen, or the part of it that a geometry gives, as a PNG:
// screenshot FILE.png [WIDTHxHEIGHT+X+Y]
#include <gtk/gtk.h>

#include <cstdio>

#include "tools/ToolArguments.h"

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  if (const auto status = tools::ParseToolArguments(
          argc, argv,
          {"screenshot", "FILE.png [WIDTHxHEIGHT+X+Y]",
           "Saves the whole X screen, or the area that the geometry gives, as a PNG file.", 1, 1},
          operands)) {
    return *status;
  }
  int width = 0, height = 0, x = 0, y = 0;
  char rest = 0;
  if (operands.size() > 1 &&
      (std::sscanf(operands[1].c_str(), "%dx%d+%d+%d%c", &width, &height, &x, &y, &rest) != 4 ||
       width <= 0 || height <= 0 || x < 0 || y < 0)) {
    std::fprintf(stderr, "screenshot: '%s' is no geometry WIDTHxHEIGHT+X+Y\n", operands[1].c_str());
    return 2;
  }
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "screenshot: cannot open the display\n");
    return 1;
  }
  GdkWindow* root = gdk_get_default_root_window();
  if (operands.size() == 1) {
    width = gdk_window_get_width(root);
    height = gdk_window_get_height(root);
  }
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(root, x, y, width, height);
  GError* error = nullptr;
  if (!shot || !gdk_pixbuf_save(shot, operands[0].c_str(), "png", &error, nullptr)) {
    std::fprintf(stderr, "screenshot: %s\n", error ? error->message : "cannot read the screen");
    return 1;
  }
  g_object_unref(shot);
  return 0;
}
