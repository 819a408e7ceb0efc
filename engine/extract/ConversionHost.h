// What the conversion engine needs of the program that runs it. The window is
// one host, the command line another; the engine itself never prints and
// never ends the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class ConversionHost {
 public:
  virtual ~ConversionHost() = default;

  // UTF-8 path of the archive to convert; opened as it stands.
  virtual const std::string& ArchivePath() const = 0;
  // UTF-8 folder that receives the .wav files; it ends in a path separator.
  virtual const std::string& OutputDir() const = 0;
  // Polled once per entry, right after PumpMessages().
  virtual bool StopRequested() const = 0;

  // ProgressBar.Max and ProgressBar.Position of the host's progress display.
  virtual void SetProgressMax(std::int32_t max) = 0;
  virtual std::int32_t ProgressPosition() const = 0;
  virtual void SetProgressPosition(std::int32_t position) = 0;

  // Handles whatever the host has pending (window messages, signals) and
  // returns at once.
  virtual void PumpMessages() = 0;
  // Shows one message to the user and returns once it has been seen.
  virtual void ShowNotice(const std::string& text) = 0;

  // Told the system's reason for the failure just shown (a file that could
  // not be opened or created), for hosts that show it; the window does not.
  virtual void ShowFailureReason(const std::string& reason) { (void)reason; }

  // Called once the archive has opened as a voice archive, before any output
  // is created, so that a host can create its output folder only then. False,
  // after the host's own message, ends the run as a fatal failure.
  virtual bool PrepareOutputDir() { return true; }

  // Told the stored name (code page 932 bytes) of each entry as its record
  // has been read, before its data is; for hosts that show what is being
  // converted.
  virtual void EntryStarted(std::string_view cp932Name) { (void)cp932Name; }

  // Asked for each record as soon as it has been read, with its index in the
  // directory and its stored name. An entry not chosen is read no further:
  // no data, no file, no message; only its progress step.
  virtual bool EntryChosen(std::uint32_t index, std::string_view cp932Name) {
    (void)index;
    (void)cp932Name;
    return true;
  }
  // Told the size of each output file once it is complete and in place.
  virtual void FileWritten(std::uint64_t bytes) { (void)bytes; }
};

}  // namespace engine
