// The browser's window: an archive's entries in a list that sorts by any
// column and filters as one types, the selected sound heard at once with a
// position slider, and the chosen entries or all of them extracted into a
// folder through the engine's walk.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "browse/EntryTable.h"
#include "browse/Extraction.h"
#include "browse/Player.h"
#include "engine/archive/Archive.h"
#include "engine/archive/ArchiveIndex.h"
#include "vcl/Controls.h"

class TBrowseForm : public vcl::TSizeableForm {
 public:
  explicit TBrowseForm(vcl::TComponent* owner);
  ~TBrowseForm() override;

  vcl::TLabel* SearchLabel = nullptr;
  vcl::TEdit* SearchEdit = nullptr;
  vcl::TListView* EntryList = nullptr;
  vcl::TButton* PlayButton = nullptr;
  vcl::TButton* StopButton = nullptr;
  vcl::TTrackBar* PositionBar = nullptr;
  vcl::TLabel* TimeLabel = nullptr;
  vcl::TProgressBar* ProgressBar = nullptr;
  vcl::TButton* StopExtractButton = nullptr;
  vcl::TStatusBar* StatusBar = nullptr;

  // Opens the archive at `path` in place of the one shown; a file that is
  // no archive gets the engine's notice in a box, and the window keeps what
  // it showed.
  void OpenArchive(const std::string& path);

  // The actions, as the menu, the keys and the buttons run them.
  void OpenClick();
  void PlaySelected();
  void StopClick();
  void Seek(std::int64_t milliseconds, bool relative);
  void Extract(bool all);
  void StopExtractClick();

 private:
  struct OpenArchiveData {
    engine::Archive Archive;
    engine::ArchiveIndex Index;
  };

  void BuildMenu();
  void Searched();
  void SortBy(int column);
  void ShowRows(std::optional<std::uint32_t> keep);
  void SelectionMoved();
  void Tick();
  void ShowPosition();
  void ExtractionTick();
  void FinishExtraction();
  // The status line and the boxes; with PCSBROWSE_ECHO set in the
  // environment each text is written to stderr too, for scripts and tests.
  void SetStatus(const std::string& text);
  void ShowBox(const std::string& text);
  std::string CountStatus() const;
  std::optional<std::uint32_t> CursorEntry();

  std::unique_ptr<OpenArchiveData> open_;
  browse::EntryTable table_;
  browse::Player player_;
  std::unique_ptr<browse::Extraction> extraction_;
  std::string extractionFolder_;
  std::string lastFolder_;
  std::string directoryNote_;
  std::optional<std::uint32_t> pending_;  // the entry whose position the slider shows
  std::uint64_t pendingFrame_ = 0;
  bool wasPlaying_ = false;
  bool echo_ = false;
  vcl::TTimer* timer_ = nullptr;
  std::vector<int> menuIds_;
  int extractSelectedId_ = 0, extractAllId_ = 0, openId_ = 0;
};

extern TBrowseForm* BrowseForm;
