/*
 * Lists the ALSA rawmidi ports and wraps an opened one in an input or output link. A device number
 * is an index into a fresh enumeration, so it holds only while the set of devices stays the same.
 * An input link owns a thread that polls the port and an eventfd, handing bytes to its sink until
 * the link is destroyed. An output link writes on the caller's thread and returns when the kernel
 * buffer has drained, the write is cancelled or its time is up. Ports are opened non-blocking,
 * which both loops depend on.
 */
#include <platform/midi/linux/AlsaTransport.h>

#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace platform::midi {

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kReadChunk = 256;
// Longest wait for room in the output buffer before cancellation and the deadline are looked at
// again.
constexpr milliseconds kWritePoll{10};
constexpr milliseconds kDrainPoll{1};
// A short message is a few bytes; a device that takes longer than this is stuck.
constexpr milliseconds kShortWriteLimit{1000};

struct Endpoint {
  std::string hwName;  // "hw:card,device,subdevice"
  std::u16string name;
};

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints to stderr on every failed open (for instance without
// /dev/snd); its failures reach the caller as results instead.
void SilenceAlsa() {
  // The error handler is global to the process, so it is installed once, however many transports
  // and enumerations ask for it.
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(&IgnoreAlsaError); });
}

// Takes ALSA's negative error codes: -EBUSY, a port somebody else has open, becomes kErrAllocated.
Result FromAlsaError(int error) {
  switch (-error) {
    case EBUSY:
      return kErrAllocated;
    case ENODEV:
    case ENOENT:
    case ENXIO:
      return kErrNoDriver;
    case ENOMEM:
      return kErrNoMemory;
    default:
      return kErrGeneral;
  }
}

// Decides whether a link is finished for good. -EIO counts as gone here, though FromAlsaError
// alone would call it a general error.
bool DeviceGone(int error) { return error == -ENODEV || error == -ENXIO || error == -EIO; }

// Gives one endpoint per subdevice: device 0 of card 1 with two subdevices yields hw:1,0,0 and
// hw:1,0,1. Cards or ports that cannot be queried are left out, and failure to allocate gives an
// empty list.
std::vector<Endpoint> Enumerate(snd_rawmidi_stream_t stream) {
  SilenceAlsa();
  std::vector<Endpoint> endpoints;
  snd_rawmidi_info_t* info = nullptr;
  if (snd_rawmidi_info_malloc(&info) < 0) return endpoints;
  int card = -1;
  // -1 asks for the first card, and ALSA sets it back to -1 after the last one. The device loop
  // below works the same way.
  while (snd_card_next(&card) >= 0 && card >= 0) {
    char control[32];
    std::snprintf(control, sizeof control, "hw:%d", card);
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, control, 0) < 0) continue;
    int device = -1;
    while (snd_ctl_rawmidi_next_device(ctl, &device) >= 0 && device >= 0) {
      snd_rawmidi_info_set_device(info, device);
      snd_rawmidi_info_set_stream(info, stream);
      // Subdevice 0 is queried first to learn how many there are; the loop then asks for each by
      // number.
      snd_rawmidi_info_set_subdevice(info, 0);
      if (snd_ctl_rawmidi_info(ctl, info) < 0) continue;  // no port in this direction
      unsigned subdevices = snd_rawmidi_info_get_subdevices_count(info);
      for (unsigned sub = 0; sub < subdevices; ++sub) {
        snd_rawmidi_info_set_subdevice(info, sub);
        if (snd_ctl_rawmidi_info(ctl, info) < 0) continue;
        const char* name = snd_rawmidi_info_get_subdevice_name(info);
        if (name == nullptr || *name == '\0') name = snd_rawmidi_info_get_name(info);
        char hw[64];
        std::snprintf(hw, sizeof hw, "hw:%d,%d,%u", card, device, sub);
        endpoints.push_back({hw, Utf8ToUtf16(name != nullptr ? name : "")});
      }
    }
    snd_ctl_close(ctl);
  }
  snd_rawmidi_info_free(info);
  return endpoints;
}

std::vector<std::u16string> NamesOf(const std::vector<Endpoint>& endpoints) {
  std::vector<std::u16string> names;
  for (const Endpoint& endpoint : endpoints) names.push_back(endpoint.name);
  return names;
}

std::vector<pollfd> PollDescriptors(snd_rawmidi_t* rawmidi) {
  int count = snd_rawmidi_poll_descriptors_count(rawmidi);
  std::vector<pollfd> fds(count > 0 ? count : 0);
  if (!fds.empty()) snd_rawmidi_poll_descriptors(rawmidi, fds.data(), fds.size());
  return fds;
}

// Owns the port, the eventfd and the reader thread. The sink runs on that thread, so the link must
// not be destroyed while holding a lock the sink needs.
class AlsaInputLink final : public InputLink {
 public:
  AlsaInputLink(snd_rawmidi_t* input, int stopFd, ByteSink sink)
      : input_(input), stopFd_(stopFd), sink_(std::move(sink)), reader_([this] { Read(); }) {}

  // The order matters: the write wakes the reader out of its endless poll, the join ends its use
  // of both descriptors, and after that they can be closed.
  ~AlsaInputLink() override {
    uint64_t one = 1;
    ssize_t written = write(stopFd_, &one, sizeof one);
    (void)written;  // an eventfd write cannot fail short of overflow
    reader_.join();
    snd_rawmidi_close(input_);
    close(stopFd_);
  }

  bool Alive() const override { return !gone_; }

 private:
  void Read() {
    std::vector<pollfd> fds = PollDescriptors(input_);
    std::size_t deviceFds = fds.size();
    // Kept last, behind the port's own descriptors, so that back() finds it and the first
    // deviceFds entries can be passed to ALSA alone.
    fds.push_back({stopFd_, POLLIN, 0});
    uint8_t buffer[kReadChunk];
    for (;;) {
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        gone_ = true;
        return;
      }
      // Looked at before the port, so closing wins even when more input is waiting.
      if (fds.back().revents != 0) return;  // closing
      unsigned short events = 0;
      // ALSA may use its descriptors in its own way, so their raw poll results are translated into
      // port events before being tested.
      snd_rawmidi_poll_descriptors_revents(input_, fds.data(), deviceFds, &events);
      if ((events & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
        gone_ = true;
        return;
      }
      // Reads until the port is empty. A burst of 600 bytes is passed on in chunks of at most 256.
      for (;;) {
        ssize_t count = snd_rawmidi_read(input_, buffer, sizeof buffer);
        if (count == -EAGAIN || count == 0) break;
        if (count < 0) {
          gone_ = true;  // unplugged: nothing more will come
          return;
        }
        sink_(buffer, static_cast<std::size_t>(count));
      }
    }
  }

  snd_rawmidi_t* input_;
  int stopFd_;
  ByteSink sink_;
  std::atomic<bool> gone_{false};
  // Declared last because members are initialised in this order and the thread starts at once,
  // using the port, the eventfd, the sink and gone_.
  std::thread reader_;
};

class AlsaOutputLink final : public OutputLink {
 public:
  // If the parameters cannot be read, bufferSize_ stays 0 and writes then return without waiting
  // for the drain.
  explicit AlsaOutputLink(snd_rawmidi_t* output) : output_(output) {
    snd_rawmidi_params_t* params = nullptr;
    if (snd_rawmidi_params_malloc(&params) >= 0) {
      if (snd_rawmidi_params_current(output_, params) >= 0) bufferSize_ = snd_rawmidi_params_get_buffer_size(params);
      snd_rawmidi_params_free(params);
    }
  }
  ~AlsaOutputLink() override { snd_rawmidi_close(output_); }

  bool Alive() const override { return !gone_; }

  Result WriteShort(const uint8_t* bytes, std::size_t count) override {
    // One deadline covers both the writing and the draining.
    return Write(bytes, count, nullptr, Clock::now() + kShortWriteLimit);
  }

  // Has no time limit, only the token: at the 31250 baud of a classic MIDI cable, 64 KB takes
  // about 21 seconds.
  Result WriteLong(const uint8_t* bytes, std::size_t count, const CancelToken& cancel) override {
    return Write(bytes, count, &cancel, Clock::time_point::max());
  }

 private:
  // Waits one polling step; false when the write must give up.
  bool Pause(const CancelToken* cancel, Clock::time_point deadline, milliseconds step) {
    if (Clock::now() >= deadline) return false;
    // Sleeping on the token lets a cancel end the step early; without a token a plain sleep does.
    if (cancel != nullptr) return !cancel->WaitFor(step);
    std::this_thread::sleep_for(step);
    return true;
  }

  // gone_ is set first, so a lost device gives kErrNoDriver now and on later writes, whatever the
  // code was.
  Result Fail(int error) {
    if (DeviceGone(error)) gone_ = true;
    return gone_ ? kErrNoDriver : FromAlsaError(error);
  }

  // Works in two phases: hand the bytes to the kernel, then poll until they have left its buffer.
  // An error can come after part of the message was already sent.
  Result Write(const uint8_t* bytes, std::size_t count, const CancelToken* cancel, Clock::time_point deadline) {
    if (gone_) return kErrNoDriver;
    std::vector<pollfd> fds = PollDescriptors(output_);
    while (count > 0) {
      if (cancel != nullptr && cancel->IsCancelled()) return kErrGeneral;
      ssize_t written = snd_rawmidi_write(output_, bytes, count);
      if (written == -EAGAIN) {
        if (Clock::now() >= deadline) return kErrGeneral;
        poll(fds.data(), fds.size(), static_cast<int>(kWritePoll.count()));
        continue;
      }
      if (written < 0) return Fail(static_cast<int>(written));
      // The port may accept just a part: of 300 bytes with room for 256, the remaining 44 go in
      // the next round.
      bytes += written;
      count -= static_cast<std::size_t>(written);
    }
    // Done means drained: the kernel buffer is empty again. (snd_rawmidi_drain
    // cannot be cut short by a reset, so the status is polled instead.)
    snd_rawmidi_status_t* status = nullptr;
    if (snd_rawmidi_status_malloc(&status) < 0) return kErrNoMemory;
    Result result = kOk;
    for (;;) {
      int error = snd_rawmidi_status(output_, status);
      if (error < 0) {
        result = Fail(error);
        break;
      }
      // Free space equal to the buffer size means nothing is waiting. With a 4096-byte buffer,
      // 4000 free bytes mean 96 are still to go.
      if (bufferSize_ == 0 || snd_rawmidi_status_get_avail(status) >= bufferSize_) break;
      if (!Pause(cancel, deadline, kDrainPoll)) {
        result = kErrGeneral;
        break;
      }
    }
    snd_rawmidi_status_free(status);
    return result;
  }

  snd_rawmidi_t* output_;
  std::size_t bufferSize_ = 0;
  std::atomic<bool> gone_{false};
};

}  // namespace

// Decodes one character per round and puts U+FFFD in place of malformed input, so it has no
// failure result. The bytes E2 82 AC build up 0x2, 0x82 and then 0x20AC.
std::u16string Utf8ToUtf16(const std::string& text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    auto byte = static_cast<unsigned char>(text[i]);
    uint32_t code = 0;
    std::size_t extra = 0;
    if (byte < 0x80) {
      code = byte;
    } else if (byte >= 0xC2 && byte < 0xE0) {
      code = byte & 0x1F;
      extra = 1;
    } else if (byte >= 0xE0 && byte < 0xF0) {
      code = byte & 0x0F;
      extra = 2;
    } else if (byte >= 0xF0 && byte < 0xF5) {
      code = byte & 0x07;
      extra = 3;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    std::size_t used = 1;
    bool valid = true;
    for (std::size_t k = 1; k <= extra; ++k) {
      if (i + k >= text.size()) {
        valid = false;
        break;
      }
      auto next = static_cast<unsigned char>(text[i + k]);
      // The offending byte is not counted in `used`, so it is decoded afresh: E2 41 gives U+FFFD
      // followed by A.
      if ((next & 0xC0) != 0x80) {
        valid = false;
        break;
      }
      code = (code << 6) | (next & 0x3F);
      ++used;
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (valid && ((extra == 2 && code < 0x800) || (extra == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
                  (code >= 0xD800 && code <= 0xDFFF))) {
      valid = false;
    }
    if (!valid) {
      out.push_back(0xFFFD);
      i += used;
      continue;
    }
    // Beyond 16 bits a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, which splits into
    // D83D and DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(code));
    }
    i += used;
  }
  return out;
}

AlsaTransport::AlsaTransport() { SilenceAlsa(); }

std::vector<std::u16string> AlsaTransport::InputNames() { return NamesOf(Enumerate(SND_RAWMIDI_STREAM_INPUT)); }

std::vector<std::u16string> AlsaTransport::OutputNames() { return NamesOf(Enumerate(SND_RAWMIDI_STREAM_OUTPUT)); }

Result AlsaTransport::OpenInput(uint32_t id, ByteSink sink, std::unique_ptr<InputLink>& link) {
  std::vector<Endpoint> endpoints = Enumerate(SND_RAWMIDI_STREAM_INPUT);
  if (id >= endpoints.size()) return kErrBadDeviceId;
  snd_rawmidi_t* input = nullptr;
  // Non-blocking, so the reader's inner loop ends with -EAGAIN when the port is empty and returns
  // to the poll where it can notice closing.
  int error = snd_rawmidi_open(&input, nullptr, endpoints[id].hwName.c_str(), SND_RAWMIDI_NONBLOCK);
  if (error < 0) return FromAlsaError(error);
  int stopFd = eventfd(0, EFD_CLOEXEC);
  if (stopFd < 0) {
    snd_rawmidi_close(input);
    return kErrNoMemory;
  }
  // From here the link owns the port and the eventfd and closes both; before this point a failure
  // has to close the port itself.
  link = std::make_unique<AlsaInputLink>(input, stopFd, std::move(sink));
  return kOk;
}

Result AlsaTransport::OpenOutput(uint32_t id, std::unique_ptr<OutputLink>& link) {
  std::vector<Endpoint> endpoints = Enumerate(SND_RAWMIDI_STREAM_OUTPUT);
  if (id >= endpoints.size()) return kErrBadDeviceId;
  snd_rawmidi_t* output = nullptr;
  // The handle goes in the second argument, which opens the port for output; OpenInput uses the
  // first.
  int error = snd_rawmidi_open(nullptr, &output, endpoints[id].hwName.c_str(), SND_RAWMIDI_NONBLOCK);
  if (error < 0) return FromAlsaError(error);
  link = std::make_unique<AlsaOutputLink>(output);
  return kOk;
}

}  // namespace platform::midi
