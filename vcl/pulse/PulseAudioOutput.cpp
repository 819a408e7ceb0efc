// Sound out through PulseAudio's client library, which PipeWire's desktops
// serve as well: one connection to the server, made when the first sound is
// played, and one playback stream for each sound, fed from the server's
// request for more by the threaded main loop's own thread.
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <string>

#include "platform/Paths.h"
#include "platform/Process.h"
#include "vcl/Audio.h"

namespace vcl {
namespace {

// What the stream keeps queued in the server: long enough that a machine
// busy for a fifth of a second does not starve it. A new sound still starts
// at once, as the queue is filled as soon as the stream asks, and a stop is
// at once too, as the stream and its queue go together.
constexpr pa_usec_t kTargetLatency = 250 * 1000;
constexpr pa_usec_t kRequestSize = 25 * 1000;

class PulseAudioOutput final : public AudioOutput {
 public:
  ~PulseAudioOutput() override {
    Stop();
    if (loop_) pa_threaded_mainloop_stop(loop_);
    if (context_) {
      pa_context_disconnect(context_);
      pa_context_unref(context_);
    }
    if (loop_) pa_threaded_mainloop_free(loop_);
  }

  bool Connect(std::string& reason) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return Fail(reason, "cannot start PulseAudio's main loop");
    const std::string name = platform::ExtractFileName(platform::RunningExecutablePath());
    context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), name.c_str());
    if (!context_) return Fail(reason, "cannot make a PulseAudio context");
    pa_context_set_state_callback(context_, OnContextState, this);
    // Never starts a server of its own: a desktop without one plays nothing.
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(loop_) < 0) {
      return Fail(reason, pa_strerror(pa_context_errno(context_)));
    }
    pa_threaded_mainloop_lock(loop_);
    pa_context_state_t state;
    while ((state = pa_context_get_state(context_)) != PA_CONTEXT_READY &&
           PA_CONTEXT_IS_GOOD(state)) {
      pa_threaded_mainloop_wait(loop_);
    }
    const bool ready = state == PA_CONTEXT_READY;
    if (!ready) reason = pa_strerror(pa_context_errno(context_));
    pa_threaded_mainloop_unlock(loop_);
    return ready;
  }

  bool Play(const AudioFormat& format, Pull pull, std::string& reason) override {
    Stop();
    pa_sample_spec spec{PA_SAMPLE_S16NE, format.Rate, static_cast<std::uint8_t>(format.Channels)};
    if (format.Channels == 0 || format.Channels > PA_CHANNELS_MAX || !pa_sample_spec_valid(&spec)) {
      reason = pa_strerror(PA_ERR_INVALID);
      return false;
    }
    pa_threaded_mainloop_lock(loop_);
    if (pa_context_get_state(context_) != PA_CONTEXT_READY) {
      reason = pa_strerror(pa_context_errno(context_));
      pa_threaded_mainloop_unlock(loop_);
      return false;
    }
    pull_ = std::move(pull);
    channels_ = format.Channels;
    rate_ = format.Rate;
    draining_ = false;
    stream_ = pa_stream_new(context_, "sound", &spec, nullptr);
    if (!stream_) {
      reason = pa_strerror(pa_context_errno(context_));
      pa_threaded_mainloop_unlock(loop_);
      return false;
    }
    pa_stream_set_state_callback(stream_, OnStreamState, this);
    pa_stream_set_write_callback(stream_, OnWrite, this);
    pa_buffer_attr attributes;
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kTargetLatency, &spec));
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kRequestSize, &spec));
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    bool ready =
        pa_stream_connect_playback(stream_, nullptr, &attributes, flags, nullptr, nullptr) == 0;
    if (ready) {
      pa_stream_state_t state;
      while ((state = pa_stream_get_state(stream_)) != PA_STREAM_READY &&
             PA_STREAM_IS_GOOD(state)) {
        pa_threaded_mainloop_wait(loop_);
      }
      ready = state == PA_STREAM_READY;
    }
    if (!ready) {
      reason = pa_strerror(pa_context_errno(context_));
      DropStream();
    } else {
      playing_ = true;
    }
    pa_threaded_mainloop_unlock(loop_);
    return ready;
  }

  void Stop() override {
    if (!loop_) return;
    pa_threaded_mainloop_lock(loop_);
    DropStream();
    pa_threaded_mainloop_unlock(loop_);
  }

  bool Playing() override { return playing_; }

  std::uint64_t PlayedFrames() override {
    std::uint64_t frames = 0;
    pa_threaded_mainloop_lock(loop_);
    pa_usec_t time = 0;
    if (stream_ && pa_stream_get_time(stream_, &time) == 0) frames = time * rate_ / 1000000;
    pa_threaded_mainloop_unlock(loop_);
    return frames;
  }

 private:
  static bool Fail(std::string& reason, const char* why) {
    reason = why;
    return false;
  }

  // With the loop locked: no callback of the stream runs after this.
  void DropStream() {
    if (drain_) {
      pa_operation_cancel(drain_);
      pa_operation_unref(drain_);
      drain_ = nullptr;
    }
    if (stream_) {
      pa_stream_set_write_callback(stream_, nullptr, nullptr);
      pa_stream_set_state_callback(stream_, nullptr, nullptr);
      pa_stream_disconnect(stream_);
      pa_stream_unref(stream_);
      stream_ = nullptr;
    }
    playing_ = false;
    pull_ = nullptr;
  }

  static void OnContextState(pa_context*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseAudioOutput*>(self)->loop_, 0);
  }
  static void OnStreamState(pa_stream*, void* self) {
    pa_threaded_mainloop_signal(static_cast<PulseAudioOutput*>(self)->loop_, 0);
  }
  static void OnDrained(pa_stream*, int, void* self) {
    static_cast<PulseAudioOutput*>(self)->playing_ = false;
  }

  // The server wants `bytes` more: pulled straight into its own buffer.
  static void OnWrite(pa_stream* stream, std::size_t bytes, void* self) {
    auto* out = static_cast<PulseAudioOutput*>(self);
    while (!out->draining_ && bytes > 0) {
      void* data = nullptr;
      std::size_t size = bytes;
      if (pa_stream_begin_write(stream, &data, &size) < 0 || !data) return;
      std::size_t samples = size / sizeof(std::int16_t);
      samples -= samples % out->channels_;
      const std::size_t given =
          samples > 0 ? out->pull_(static_cast<std::int16_t*>(data), samples) : 0;
      if (given > 0) {
        pa_stream_write(stream, data, given * sizeof(std::int16_t), nullptr, 0, PA_SEEK_RELATIVE);
      } else {
        pa_stream_cancel_write(stream);
      }
      if (given < samples || samples == 0) {
        out->draining_ = true;
        out->drain_ = pa_stream_drain(stream, OnDrained, out);
        return;
      }
      bytes -= std::min(bytes, given * sizeof(std::int16_t));
    }
  }

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
  pa_stream* stream_ = nullptr;
  Pull pull_;
  unsigned channels_ = 1, rate_ = 22050;
  bool draining_ = false;
  pa_operation* drain_ = nullptr;
  std::atomic<bool> playing_{false};
};

}  // namespace

std::unique_ptr<AudioOutput> OpenAudioOutput(std::string& reason) {
  auto output = std::make_unique<PulseAudioOutput>();
  if (!output->Connect(reason)) return nullptr;
  return output;
}

}  // namespace vcl
