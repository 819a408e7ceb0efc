// Sound out through waveOut, which every Windows has (and Wine passes on to
// its mixer): a few short buffers, refilled by a thread of the output's own
// as the device hands each one back.
#include <windows.h>
// after windows.h
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/win32/Wide.h"
#include "vcl/Audio.h"

namespace vcl {
namespace {

// 200 ms queued in all, near the PulseAudio back end's 250 ms: with 100 ms
// a machine busy enough to keep the feeding thread from running for that
// long left the device without a buffer, a gap in the sound. A stop does not
// wait for what is queued (waveOutReset), nor does a start for more than the
// first buffer.
constexpr std::size_t kBuffers = 4;
constexpr unsigned kBufferMilliseconds = 50;

std::string ErrorText(MMRESULT error) {
  wchar_t text[MAXERRORLENGTH] = {};
  waveOutGetErrorTextW(error, text, MAXERRORLENGTH);
  return platform::win32::Narrow(text);
}

class WaveOutput final : public AudioOutput {
 public:
  ~WaveOutput() override { Stop(); }

  bool Play(const AudioFormat& format, Pull pull, std::string& reason) override {
    Stop();
    WAVEFORMATEX wave{};
    wave.wFormatTag = WAVE_FORMAT_PCM;
    wave.nChannels = static_cast<WORD>(format.Channels);
    wave.nSamplesPerSec = format.Rate;
    wave.wBitsPerSample = 16;
    wave.nBlockAlign = static_cast<WORD>(format.Channels * 2);
    wave.nAvgBytesPerSec = format.Rate * wave.nBlockAlign;
    event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    const MMRESULT opened = waveOutOpen(&device_, WAVE_MAPPER, &wave,
                                        reinterpret_cast<DWORD_PTR>(event_), 0, CALLBACK_EVENT);
    if (opened != MMSYSERR_NOERROR) {
      reason = ErrorText(opened);
      CloseHandle(event_);
      event_ = nullptr;
      device_ = nullptr;
      return false;
    }
    pull_ = std::move(pull);
    const std::size_t samples = std::max<std::size_t>(
        format.Channels, format.Rate * kBufferMilliseconds / 1000 * format.Channels);
    for (std::size_t i = 0; i < kBuffers; ++i) {
      buffers_[i].assign(samples, 0);
      headers_[i] = {};
      headers_[i].lpData = reinterpret_cast<LPSTR>(buffers_[i].data());
      headers_[i].dwBufferLength = static_cast<DWORD>(samples * sizeof(std::int16_t));
      waveOutPrepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
      headers_[i].dwFlags |= WHDR_DONE;  // free to be filled
    }
    stop_ = false;
    playing_ = true;
    thread_ = std::thread([this] { Feed(); });
    return true;
  }

  void Stop() override {
    if (!device_) return;
    stop_ = true;
    SetEvent(event_);
    if (thread_.joinable()) thread_.join();
    waveOutReset(device_);
    for (WAVEHDR& header : headers_) waveOutUnprepareHeader(device_, &header, sizeof(WAVEHDR));
    waveOutClose(device_);
    CloseHandle(event_);
    device_ = nullptr;
    event_ = nullptr;
    playing_ = false;
    pull_ = nullptr;
  }

  bool Playing() override { return playing_; }

  std::uint64_t PlayedFrames() override {
    if (!device_) return 0;
    MMTIME time{};
    time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(device_, &time, sizeof time) != MMSYSERR_NOERROR ||
        time.wType != TIME_SAMPLES)
      return 0;
    return time.u.sample;
  }

 private:
  void Feed() {
    bool end = false;
    while (!stop_) {
      bool pending = false;
      for (std::size_t i = 0; i < kBuffers && !stop_; ++i) {
        WAVEHDR& header = headers_[i];
        if (!(header.dwFlags & WHDR_DONE)) {
          pending = true;
          continue;
        }
        if (end) continue;
        const std::size_t given = pull_(buffers_[i].data(), buffers_[i].size());
        if (given < buffers_[i].size()) end = true;
        if (given == 0) continue;
        header.dwBufferLength = static_cast<DWORD>(given * sizeof(std::int16_t));
        header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
        waveOutWrite(device_, &header, sizeof(WAVEHDR));
        pending = true;
      }
      if (end && !pending) {
        playing_ = false;
        return;
      }
      WaitForSingleObject(event_, 50);
    }
  }

  HWAVEOUT device_ = nullptr;
  HANDLE event_ = nullptr;
  Pull pull_;
  std::array<std::vector<std::int16_t>, kBuffers> buffers_;
  std::array<WAVEHDR, kBuffers> headers_{};
  std::thread thread_;
  std::atomic<bool> stop_{false}, playing_{false};
};

}  // namespace

std::unique_ptr<AudioOutput> OpenAudioOutput(std::string& reason) {
  if (waveOutGetNumDevs() == 0) {
    reason = "no sound device";
    return nullptr;
  }
  return std::make_unique<WaveOutput>();
}

}  // namespace vcl
