// Writes the application's icon as a PNG of a given size, for the desktop's
// icon theme: make_icon_png ICON.txt SIZE OUT.png. Sizes that are whole
// multiples of the icon's keep its pixels sharp; smaller ones are filtered.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/ToolArguments.h"
#include "tools/fixtures/ArchiveBuilder.h"
#include "vcl/IconImage.h"
#include "vcl/gtk/IconPixbuf.h"

int main(int argc, char** argv) {
  std::vector<std::string> operands;
  if (const auto status = tools::ParseToolArguments(
          argc, argv,
          {"make_icon_png", "ICON.txt SIZE OUT.png",
           "Writes the icon's text form as a square PNG of SIZE pixels.", 3},
          operands)) {
    return *status;
  }
  try {
    const fixtures::Bytes text = fixtures::ReadFile(operands[0]);
    const vcl::IconImage icon = vcl::ParseIconText(std::string(text.begin(), text.end()));
    const int size = std::atoi(operands[1].c_str());
    if (size < 1 || size > 1024) {
      std::fprintf(stderr, "make_icon_png: no size '%s'\n", operands[1].c_str());
      return 2;
    }
    GdkPixbuf* image = vcl::IconPixbuf(icon);
    GdkPixbuf* scaled = gdk_pixbuf_scale_simple(
        image, size, size, size % icon.Width == 0 ? GDK_INTERP_NEAREST : GDK_INTERP_HYPER);
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(scaled, operands[2].c_str(), "png", &error, nullptr);
    g_object_unref(scaled);
    g_object_unref(image);
    if (!saved) {
      std::fprintf(stderr, "make_icon_png: %s\n", error ? error->message : "cannot write");
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make_icon_png: %s\n", e.what());
    return 1;
  }
  return 0;
}
