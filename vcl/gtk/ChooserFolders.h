// The folders that GTK's file chooser makes in the user's home, removed
// again when the chooser made them and left them empty: for both programs'
// open and folder dialogs.
#pragma once

#include <glib/gstdio.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace vcl {

// GTK's file chooser makes folders in the user's home as it is built, for
// files that it only reads here: the user's data folder, for the recently
// used files; GTK's own in the configuration folder, for the bookmarks; and,
// where the system names no runtime folder, the cache folder, where GLib
// then looks for the session bus. Those of them, and of the folders above
// them, that were missing before the chooser was built are removed again
// while they are empty, so that the window leaves nothing behind but its
// WAV files.
class FoldersTheChooserMakes {
 public:
  FoldersTheChooserMakes() {
    gchar* gtkConfig = g_build_filename(g_get_user_config_dir(), "gtk-3.0", nullptr);
    NoteMissing(g_get_user_data_dir());
    NoteMissing(gtkConfig);
    NoteMissing(g_get_user_cache_dir());
    g_free(gtkConfig);
  }

  // The deepest first; a folder with anything in it stays.
  void RemoveThoseLeftEmpty() const {
    for (auto folder = missing_.rbegin(); folder != missing_.rend(); ++folder)
      g_rmdir(folder->c_str());
  }

 private:
  void NoteMissing(const std::string& folder) {
    std::vector<std::string> chain;  // the folder and those above it, upwards
    for (std::string f = folder; !f.empty() && !g_file_test(f.c_str(), G_FILE_TEST_EXISTS);) {
      chain.push_back(f);
      gchar* parent = g_path_get_dirname(f.c_str());
      f = parent == f ? std::string() : std::string(parent);
      g_free(parent);
    }
    missing_.insert(missing_.end(), chain.rbegin(), chain.rend());
  }

  std::vector<std::string> missing_;  // each after the folders above it
};

}  // namespace vcl
