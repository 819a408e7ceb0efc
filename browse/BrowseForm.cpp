#include "browse/BrowseForm.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <variant>

#include "engine/archive/EntryName.h"
#include "messages/FaultText.h"
#include "platform/Paths.h"
#include "vcl/Dialogs.h"
#include "vcl/Registry.h"
#include "vcl/Translation.h"

using vcl::akBottom;
using vcl::akLeft;
using vcl::akRight;
using vcl::akTop;
using vcl::Format;
using vcl::Tr;

TBrowseForm* BrowseForm = nullptr;

namespace {

constexpr int kDesignWidth = 800, kDesignHeight = 540;
constexpr std::int64_t kSeekStep = 5000;  // milliseconds

std::string Word(const char* english) { return Tr(english); }

// Marks a text for the catalogue whose translation is looked up later.
constexpr const char* N_(const char* text) { return text; }

// The columns' captions, as the headers and the status line name them.
constexpr const char* kColumnNames[] = {N_("Index"), N_("Name"),     N_("Kind"), N_("Seconds"),
                                        N_("Rate"),  N_("Channels"), N_("Size")};

// "1:02.5"
std::string Clock(std::uint64_t frames, unsigned rate) {
  const std::uint64_t tenths = rate ? frames * 10 / rate : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%llu:%02llu.%llu",
                static_cast<unsigned long long>(tenths / 600),
                static_cast<unsigned long long>(tenths / 10 % 60),
                static_cast<unsigned long long>(tenths % 10));
  return text;
}

// The folder the game is installed in, as the seed's window finds it; the
// dialog starts there. A value the registry cannot give as text is passed
// over: the dialog then starts in the current folder.
std::string GameFolder() {
  try {
    vcl::TRegistry registry;
    registry.RootKey = vcl::HKEY_CURRENT_USER;
    if (registry.OpenKey("\\Software\\Marumado\\Yumemidori\\", false) &&
        registry.ValueExists("InstallPath")) {
      return registry.ReadString("InstallPath");
    }
  } catch (const vcl::ERegistryException&) {
  }
  return {};
}

}  // namespace

TBrowseForm::TBrowseForm(vcl::TComponent* owner) : TSizeableForm(owner) {
  const char* echo = std::getenv("PCSBROWSE_ECHO");
  echo_ = echo && *echo;
  Caption = Tr("Voice archive browser");
  SetDesignSize(kDesignWidth, kDesignHeight);
  Widgets().SetMinClientSize(480, 300);

  SearchLabel = new vcl::TLabel(this, this);
  SearchLabel->Caption = Tr("Search:");
  Place(*SearchLabel, {8, 10, 90, 22}, akLeft | akTop);
  SearchEdit = new vcl::TEdit(this, this);
  Place(*SearchEdit, {100, 6, 692, 28}, akLeft | akTop | akRight);
  SearchEdit->OnChange = [this](vcl::TObject*) { Searched(); };

  EntryList = new vcl::TListView(this, this);
  Place(*EntryList, {8, 40, 784, 392}, akLeft | akTop | akRight | akBottom);
  const int widths[] = {70, 240, 150, 80, 70, 70, 80};
  std::vector<vcl::ListColumn> columns;
  for (int column = 0; column < browse::kColumns; ++column) {
    // The name and the kind read from the left, the numbers from the right.
    columns.push_back({Tr(kColumnNames[column]), widths[column], column != 1 && column != 2});
  }
  EntryList->SetColumns(columns);
  EntryList->SetSortIndicator(0, true);
  EntryList->OnData = [this](int row, int column) {
    if (row < 0 || static_cast<std::size_t>(row) >= table_.Rows()) return std::string();
    return table_.Cell(static_cast<std::size_t>(row), static_cast<browse::Column>(column), Word);
  };
  EntryList->OnColumnClick = [this](int column) { SortBy(column); };
  EntryList->OnActivate = [this](vcl::TObject*) { PlaySelected(); };
  EntryList->OnSpace = [this](vcl::TObject*) { PlaySelected(); };
  EntryList->OnSelectItem = [this](vcl::TObject*) { SelectionMoved(); };

  PlayButton = new vcl::TButton(this, this);
  PlayButton->Caption = Tr("&Play");
  Place(*PlayButton, {8, 440, 90, 30}, akLeft | akBottom);
  PlayButton->OnClick = [this](vcl::TObject*) { PlaySelected(); };
  StopButton = new vcl::TButton(this, this);
  StopButton->Caption = Tr("S&top");
  Place(*StopButton, {104, 440, 90, 30}, akLeft | akBottom);
  StopButton->OnClick = [this](vcl::TObject*) { StopClick(); };
  PositionBar = new vcl::TTrackBar(this, this);
  Place(*PositionBar, {200, 440, 440, 30}, akLeft | akRight | akBottom);
  PositionBar->OnChange = [this](vcl::TObject*) { Seek(PositionBar->Position, false); };
  TimeLabel = new vcl::TLabel(this, this);
  TimeLabel->Caption = "0:00.0 / 0:00.0";
  Place(*TimeLabel, {648, 446, 144, 22}, akRight | akBottom);

  ProgressBar = new vcl::TProgressBar(this, this);
  Place(*ProgressBar, {8, 480, 650, 24}, akLeft | akRight | akBottom);
  StopExtractButton = new vcl::TButton(this, this);
  StopExtractButton->Caption = Tr("Stop extracting");
  Place(*StopExtractButton, {664, 477, 128, 30}, akRight | akBottom);
  StopExtractButton->Enabled = false;
  StopExtractButton->OnClick = [this](vcl::TObject*) { StopExtractClick(); };

  StatusBar = new vcl::TStatusBar(this, this);
  Place(*StatusBar, {0, 514, 800, 26}, akLeft | akRight | akBottom);
  SetStatus(Tr("Open an archive with Ctrl+O, by dropping it here, or as the program's argument."));

  BuildMenu();
  OnDropFiles = [this](const std::vector<std::string>& paths) { OpenArchive(paths.front()); };
  OnCloseQuery = [this] {
    player_.Stop();
    extraction_.reset();  // the entries in progress are finished first
    return true;
  };
  timer_ = new vcl::TTimer(this);
  timer_->Interval = 50;
  timer_->OnTimer = [this](vcl::TObject*) { Tick(); };  // while a sound plays or an extraction runs
  EntryList->Peer().SetFocus();
}

TBrowseForm::~TBrowseForm() {
  timer_->SetEnabled(false);
  player_.Stop();
  extraction_.reset();
}

void TBrowseForm::BuildMenu() {
  using Key = vcl::ShortCut;
  std::vector<Menu> menus;
  menus.push_back({Tr("&File"),
                   {{Tr("&Open..."), {'O', true}, [this] { OpenClick(); }},
                    {Tr("Extract &selected..."), {'E', true}, [this] { Extract(false); }},
                    {Tr("Extract &all..."), {'E', true, true}, [this] { Extract(true); }},
                    {"", {}, nullptr},
                    {Tr("&Quit"), {'Q', true}, [this] {
                       if (!OnCloseQuery || OnCloseQuery()) Close();
                     }}}});
  menus.push_back(
      {Tr("&Edit"),
       {{Tr("&Find"), {'F', true}, [this] { SearchEdit->Peer().SetFocus(); }},
        {Tr("Go to the &list"), {'L', true}, [this] { EntryList->Peer().SetFocus(); }}}});
  Menu view{Tr("&View"), {}};
  const char* byColumn[] = {N_("Sort by &index"),   N_("Sort by &name"), N_("Sort by &kind"),
                            N_("Sort by &seconds"), N_("Sort by &rate"), N_("Sort by &channels"),
                            N_("Sort by si&ze")};
  for (int column = 0; column < browse::kColumns; ++column) {
    // Again: the other way round, as a second click on the column's header.
    view.Items.push_back(
        {Tr(byColumn[column]), {'1' + column, true}, [this, column] { SortBy(column); }});
  }
  menus.push_back(std::move(view));
  menus.push_back(
      {Tr("&Sound"),
       {{Tr("&Play"), {'P', true}, [this] { PlaySelected(); }},
        {Tr("S&top"),
         {Key::Escape},
         [this] {
           if (extraction_) {
             StopExtractClick();
           } else {
             StopClick();
           }
         }},
        {Tr("&Back 5 seconds"), {Key::Left, true}, [this] { Seek(-kSeekStep, true); }},
        {Tr("&Forward 5 seconds"), {Key::Right, true}, [this] { Seek(kSeekStep, true); }}}});
  menuIds_ = SetMenu(std::move(menus));
  openId_ = menuIds_[0];  // the file menu's first three
  extractSelectedId_ = menuIds_[1];
  extractAllId_ = menuIds_[2];
}

std::string TBrowseForm::CountStatus() const {
  std::string text = table_.Rows() == table_.Entries()
                         ? Format(Tr("{0} entries"), {std::to_string(table_.Entries())})
                         : Format(Tr("{0} of {1} entries"), {std::to_string(table_.Rows()),
                                                             std::to_string(table_.Entries())});
  if (!directoryNote_.empty()) text += "  " + directoryNote_;
  return text;
}

void TBrowseForm::SetStatus(const std::string& text) {
  StatusBar->Caption = text;
  if (echo_) std::fprintf(stderr, "status: %s\n", text.c_str());
}

void TBrowseForm::ShowBox(const std::string& text) {
  if (echo_) std::fprintf(stderr, "box: %s\n", text.c_str());
  vcl::ShowMessage(text);
}

void TBrowseForm::OpenClick() {
  if (extraction_) {
    SetStatus(Tr("An extraction is running: stop it first."));
    return;
  }
  vcl::TOpenDialog dialog(nullptr);
  dialog.Filter = Tr("Voice archives (*.pcs)|*.PCS|All files (*.*)|*.*");
  dialog.Title = Tr("Open a voice archive");
  dialog.AcceptLabel = Tr("&Open");
  dialog.CancelLabel = Tr("&Cancel");
  dialog.Options.insert({vcl::TOpenOption::ofPathMustExist, vcl::TOpenOption::ofFileMustExist});
  dialog.InitialDir = GameFolder();
  if (dialog.Execute()) OpenArchive(dialog.FileName);
  EntryList->Peer().SetFocus();
}

void TBrowseForm::OpenArchive(const std::string& path) {
  if (extraction_) {
    SetStatus(Tr("An extraction is running: stop it first."));
    return;
  }
  std::variant<engine::Archive, engine::Fault> opened = engine::Archive::Open(path);
  if (const auto* fault = std::get_if<engine::Fault>(&opened)) {
    ShowBox(messages::NoticeText(*fault));
    return;
  }
  player_.Stop();
  pending_.reset();
  engine::Archive archive = std::move(std::get<engine::Archive>(opened));
  engine::ArchiveIndex index = engine::ArchiveIndex::Read(archive);
  table_.Reset(nullptr);
  open_ = std::make_unique<OpenArchiveData>(OpenArchiveData{std::move(archive), std::move(index)});
  table_.Reset(&open_->Index);
  directoryNote_.clear();
  if (const std::optional<engine::Fault>& end = open_->Index.DirectoryFault()) {
    std::string notice = messages::NoticeText(*end);
    std::replace(notice.begin(), notice.end(), '\n', ' ');
    directoryNote_ = Format(Tr("The directory ends early: {0} of its {1} entries were read. {2}"),
                            {std::to_string(open_->Index.Entries().size()),
                             std::to_string(open_->Index.Header().EntryCount), notice});
  }
  SearchEdit->Caption = "";  // shows every row
  EntryList->SetSortIndicator(0, true);
  ShowRows(std::nullopt);
  Caption = Format(Tr("{0} - Voice archive browser"), {platform::ExtractFileName(path)});
  lastFolder_ = platform::ExtractFileDir(path);
  SetStatus(CountStatus());
  ShowPosition();
  if (table_.Rows() > 0) EntryList->SelectRow(0);
  EntryList->Peer().SetFocus();
}

void TBrowseForm::ShowRows(std::optional<std::uint32_t> keep) {
  EntryList->SetRowCount(static_cast<int>(table_.Rows()));
  if (keep) {
    if (const int row = table_.RowOf(*keep); row >= 0) EntryList->SelectRow(row);
  }
}

std::optional<std::uint32_t> TBrowseForm::CursorEntry() {
  int row = EntryList->CursorRow();
  if (row < 0) {
    const std::vector<int> selected = EntryList->SelectedRows();
    if (!selected.empty()) row = selected.front();
  }
  if (row < 0 || static_cast<std::size_t>(row) >= table_.Rows()) return std::nullopt;
  return table_.EntryAt(static_cast<std::size_t>(row)).Index;
}

void TBrowseForm::Searched() {
  if (!open_) return;
  const std::optional<std::uint32_t> keep = CursorEntry();
  const std::string refusal = table_.Search(SearchEdit->Text());
  ShowRows(keep);
  SetStatus(refusal.empty() ? CountStatus() : refusal);
}

void TBrowseForm::SortBy(int column) {
  if (!open_) return;
  const auto chosen = static_cast<browse::Column>(column);
  const bool ascending = table_.SortColumn() == chosen ? !table_.Ascending() : true;
  const std::optional<std::uint32_t> keep = CursorEntry();
  table_.SortBy(chosen, ascending);
  EntryList->SetSortIndicator(column, ascending);
  ShowRows(keep);
  SetStatus(Format(ascending ? Tr("Sorted by {0}, ascending.") : Tr("Sorted by {0}, descending."),
                   {Tr(kColumnNames[column])}));
}

void TBrowseForm::PlaySelected() {
  const std::optional<std::uint32_t> entry = CursorEntry();
  if (!open_ || !entry) {
    SetStatus(Tr("Choose a sound entry in the list first."));
    return;
  }
  const engine::IndexedEntry& chosen = open_->Index.Entries()[*entry];
  if (!chosen.IsSound()) {
    player_.Stop();
    SetStatus(Format(Tr("{0} is no sound."), {engine::ReadableName(chosen.Name())}));
    return;
  }
  const std::uint64_t from = pending_ == entry ? pendingFrame_ : 0;
  std::string why;
  if (player_.Play(open_->Archive, chosen, from, why)) {
    pending_ = entry;
    pendingFrame_ = 0;
    SetStatus(Format(Tr("Playing {0}"), {engine::ReadableName(chosen.Name())}));
    wasPlaying_ = true;
    timer_->SetEnabled(true);
  } else {
    SetStatus(Format(Tr("No sound can be played: {0}"), {why}));
    wasPlaying_ = false;
  }
  ShowPosition();
}

void TBrowseForm::StopClick() {
  if (player_.Playing()) {
    player_.Stop();
    SetStatus(Tr("Stopped."));
  }
  // Stopped is back at the start, as a player's stop is; the slider may
  // move it before the next play.
  wasPlaying_ = false;
  if (player_.HasEntry()) pending_ = player_.Entry();
  pendingFrame_ = 0;
  ShowPosition();
}

void TBrowseForm::Seek(std::int64_t milliseconds, bool relative) {
  if (!open_ || !pending_ || !player_.HasEntry() || player_.Entry() != *pending_) return;
  const unsigned rate = player_.Rate();
  const std::int64_t now = static_cast<std::int64_t>(
      (player_.Playing() ? player_.Position() : pendingFrame_) * 1000 / rate);
  const std::int64_t target =
      std::clamp<std::int64_t>(relative ? now + milliseconds : milliseconds, 0,
                               static_cast<std::int64_t>(player_.Frames() * 1000 / rate));
  const std::uint64_t frame = static_cast<std::uint64_t>(target) * rate / 1000;
  if (player_.Playing()) {
    std::string why;
    if (!player_.Play(open_->Archive, open_->Index.Entries()[*pending_], frame, why)) {
      SetStatus(Format(Tr("No sound can be played: {0}"), {why}));
    }
  } else {
    pendingFrame_ = frame;
  }
  ShowPosition();
}

void TBrowseForm::SelectionMoved() {
  if (!player_.Playing()) return;
  const std::optional<std::uint32_t> entry = CursorEntry();
  if (entry && *entry != player_.Entry() && open_->Index.Entries()[*entry].IsSound()) {
    PlaySelected();
  }
}

void TBrowseForm::ShowPosition() {
  std::uint64_t frame = 0, frames = 0;
  unsigned rate = 1;
  if (open_ && pending_) {
    const engine::IndexedEntry& entry = open_->Index.Entries()[*pending_];
    rate = std::max<unsigned>(1, entry.Format.SampleRate);
    frames = entry.Samples() / std::max<unsigned>(1, entry.Format.Channels);
    frame = player_.Playing() && player_.Entry() == *pending_ ? player_.Position() : pendingFrame_;
  }
  PositionBar->Max = static_cast<int>(std::min<std::uint64_t>(frames * 1000 / rate, 0x7FFFFFFF));
  PositionBar->Position = static_cast<int>(frame * 1000 / rate);
  TimeLabel->Caption = Clock(frame, rate) + " / " + Clock(frames, rate);
}

void TBrowseForm::Tick() {
  if (wasPlaying_ && !player_.Playing()) {
    wasPlaying_ = false;
    pendingFrame_ = 0;
    SetStatus(Tr("Played to the end."));
  }
  if (player_.Playing() || wasPlaying_) ShowPosition();
  if (extraction_) ExtractionTick();
  if (!player_.Playing() && !wasPlaying_ && !extraction_) timer_->SetEnabled(false);
}

void TBrowseForm::Extract(bool all) {
  if (!open_) {
    SetStatus(Tr("Open an archive first."));
    return;
  }
  if (extraction_) return;
  std::set<std::uint32_t> chosen;
  if (!all) {
    for (int row : EntryList->SelectedRows()) {
      chosen.insert(table_.EntryAt(static_cast<std::size_t>(row)).Index);
    }
    if (chosen.empty()) {
      SetStatus(Tr("Choose the entries to extract in the list first."));
      return;
    }
  }
  vcl::TSelectFolderDialog dialog(nullptr);
  dialog.Title = Tr("Choose the folder for the WAV files");
  dialog.AcceptLabel = Tr("&Choose");
  dialog.CancelLabel = Tr("&Cancel");
  dialog.InitialDir = lastFolder_;
  if (!dialog.Execute()) return;
  lastFolder_ = dialog.Folder;
  extractionFolder_ = dialog.Folder;
  ProgressBar->Max = 0;
  ProgressBar->Position = 0;
  extraction_ = std::make_unique<browse::Extraction>(open_->Archive, open_->Index, dialog.Folder,
                                                     std::move(chosen), all);
  StopExtractButton->Enabled = true;
  for (int id : {openId_, extractSelectedId_, extractAllId_}) EnableMenuItem(id, false);
  timer_->SetEnabled(true);
  SetStatus(Format(Tr("Extracting into {0}..."), {dialog.Folder}));
}

void TBrowseForm::StopExtractClick() {
  if (!extraction_) return;
  extraction_->RequestStop();
  SetStatus(Tr("Stopping after the entries in progress..."));
}

void TBrowseForm::ExtractionTick() {
  const browse::ExtractionState state = extraction_->State();
  ProgressBar->Max = static_cast<int>(state.Chosen);
  ProgressBar->Position = static_cast<int>(state.Done);
  if (state.Finished) FinishExtraction();
}

void TBrowseForm::FinishExtraction() {
  const bool stopped = extraction_->StopRequested();
  const browse::ExtractionState state = extraction_->State();
  extraction_.reset();
  StopExtractButton->Enabled = false;
  for (int id : {openId_, extractSelectedId_, extractAllId_}) EnableMenuItem(id, true);
  std::string text =
      state.Outcome == engine::WalkOutcome::Stopped || (stopped && state.Done < state.Chosen)
          ? Tr("Extraction stopped.")
          : Tr("Extraction finished.");
  text += "\n" +
          Format(Tr("{0} files written ({1} bytes) into {2}."),
                 {std::to_string(state.Written), std::to_string(state.Bytes), extractionFolder_});
  // The faults as the engine told them; a long run of them is counted.
  constexpr std::size_t kShown = 8;
  for (std::size_t i = 0; i < std::min(state.Faults.size(), kShown); ++i) {
    text += "\n\n" + messages::NoticeText(state.Faults[i]);
  }
  if (state.Faults.size() > kShown) {
    text +=
        "\n\n" + Format(Tr("... and {0} more."), {std::to_string(state.Faults.size() - kShown)});
  }
  SetStatus(CountStatus());
  ShowBox(text);
  EntryList->Peer().SetFocus();
}
