// The browser's list at scale, with the real GTK window (run it on a display,
// bench/browse_bench.sh starts Xvfb): the time from opening an archive to its
// list drawn, each keystroke of a search (the filter and the list drawn
// again), a sort, and jumps through the list.
// browse_bench ARCHIVE QUERY...
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "browse/BrowseForm.h"
#include "platform/TextCodec.h"
#include "vcl/Forms.h"
#include "vcl/Widgets.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Handles messages until none has come for 50 ms; the time when the last
// one was done, from `start`.
double UntilIdle(Clock::time_point start) {
  Clock::time_point last = Clock::now();
  while (Clock::now() - last < std::chrono::milliseconds(50)) {
    if (gtk_events_pending()) {
      while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
      last = Clock::now();
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  return Milliseconds(last - start);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: browse_bench ARCHIVE QUERY...\n");
    return 2;
  }
  vcl::Application->Initialize();
  vcl::Application->CreateForm(BrowseForm);
  BrowseForm->Show();
  UntilIdle(Clock::now());

  const Clock::time_point open = Clock::now();
  BrowseForm->OpenArchive(argv[1]);
  std::printf("open and show the list of %d entries: %.1f ms\n", BrowseForm->EntryList->RowCount(),
              UntilIdle(open));

  for (int q = 2; q < argc; ++q) {
    const std::string query = argv[q];
    double worst = 0;
    for (std::size_t end = 1; end <= query.size(); ++end) {
      // Whole characters only, as one types them.
      if (end < query.size() && (static_cast<unsigned char>(query[end]) & 0xC0) == 0x80) continue;
      const Clock::time_point key = Clock::now();
      BrowseForm->SearchEdit->Caption = query.substr(0, end);
      const double ms = UntilIdle(key);
      worst = std::max(worst, ms);
      std::printf("  keystroke '%s': %d rows, %.1f ms\n", query.substr(0, end).c_str(),
                  BrowseForm->EntryList->RowCount(), ms);
    }
    std::printf("search '%s': worst keystroke %.1f ms\n", query.c_str(), worst);
    const Clock::time_point clear = Clock::now();
    BrowseForm->SearchEdit->Caption = "";
    std::printf("  cleared: %d rows, %.1f ms\n", BrowseForm->EntryList->RowCount(),
                UntilIdle(clear));
  }

  const Clock::time_point sort = Clock::now();
  BrowseForm->EntryList->OnColumnClick(1);
  std::printf("sort by name: %.1f ms\n", UntilIdle(sort));

  double worstJump = 0;
  const int rows = BrowseForm->EntryList->RowCount();
  for (int i = 1; i <= 20; ++i) {
    const Clock::time_point jump = Clock::now();
    BrowseForm->EntryList->SelectRow(rows / 20 * i - 1);
    worstJump = std::max(worstJump, UntilIdle(jump));
  }
  std::printf("jump through the list and draw it, 20 times: worst %.1f ms\n", worstJump);
  delete BrowseForm;
  return 0;
}
