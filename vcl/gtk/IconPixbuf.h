// The application's icon as a GdkPixbuf, for a window's icon and the
// desktop's icon files.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include "vcl/IconImage.h"

namespace vcl {

// A new pixbuf of the icon's size, RGBA, transparent where the icon is; the
// caller unrefs it.
inline GdkPixbuf* IconPixbuf(const IconImage& icon) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, icon.Width, icon.Height);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guint8* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < icon.Height; ++y) {
    for (int x = 0; x < icon.Width; ++x) {
      const int index = icon.Pixels[static_cast<std::size_t>(y * icon.Width + x)];
      guint8* p = pixels + y * stride + x * 4;
      const std::array<std::uint8_t, 3> black{};
      const auto& rgb = index < 0 ? black : kPalette16[static_cast<std::size_t>(index)];
      p[0] = rgb[0];
      p[1] = rgb[1];
      p[2] = rgb[2];
      p[3] = index < 0 ? 0 : 255;
    }
  }
  return pixbuf;
}

}  // namespace vcl
