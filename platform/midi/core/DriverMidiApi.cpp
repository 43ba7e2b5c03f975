/*
 * Keeps the open devices in two maps keyed by handle and turns a transport's byte streams into the
 * headers and callbacks of the MIDI API. Incoming bytes arrive on the link's thread, pass through
 * the assembler under mutex_, and leave as events posted to the callback thread. Long output waits
 * in a queue per device that a writer thread empties, while short output is written on the
 * caller's thread. mutex_ guards the state and is released before blocking on a link write, a
 * thread join or callback delivery. Where both are used, mutex_ is let go before writeMutex is
 * taken.
 */
#include <platform/midi/core/DriverMidiApi.h>

#include <platform/midi/core/InputAssembler.h>

#include <condition_variable>
#include <deque>
#include <thread>
#include <vector>

namespace platform::midi {

namespace {

using Clock = std::chrono::steady_clock;

// Limits a name to kMaxDeviceNameLength UTF-16 units. When the cut would fall inside a surrogate
// pair, the result is one unit shorter than the limit.
std::u16string TruncateDeviceName(std::u16string name) {
  if (name.size() > kMaxDeviceNameLength) {
    std::size_t length = kMaxDeviceNameLength;
    char16_t last = name[length - 1];
    if (last >= 0xD800 && last <= 0xDBFF) --length;  // never keep half a surrogate pair
    name.resize(length);
  }
  return name;
}

bool UsableBuffer(const MidiHeader* header) {
  return header != nullptr && header->data != nullptr && header->bufferLength > 0;
}

bool Prepared(const MidiHeader* header) { return (header->flags.load() & kHeaderPrepared) != 0; }

// Applies `set` first and `clear` second, so a bit named in both ends up cleared. The load and the
// store are separate steps, so two threads changing one header could lose an update; the callers
// here hold mutex_.
void SetFlags(MidiHeader* header, uint32_t set, uint32_t clear) {
  header->flags.store((header->flags.load() | set) & ~clear);
}

}  // namespace

// An open input, which is also the sink its own assembler reports to. Each report becomes an event
// on the callback thread, so no client code runs while the assembler is being fed under the lock.
struct DriverMidiApi::InDevice final : InputAssembler::Sink {
  CallbackThread* callbacks = nullptr;
  InHandle handle = nullptr;
  std::u16string name;
  InCallback callback = nullptr;
  uintptr_t instance = 0;
  bool ioStatus = false;
  std::unique_ptr<InputLink> link;
  InputAssembler assembler;
  bool started = false;
  // Set when the device leaves the map, so that bytes the link still delivers before it is
  // destroyed are ignored.
  bool closed = false;
  Clock::time_point startTime;

  void Post(Message message, uintptr_t param1) {
    auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - startTime);
    CallbackEvent event;
    event.in = handle;
    event.inCallback = callback;
    event.instance = instance;
    event.message = message;
    event.param1 = param1;
    // The time is milliseconds since InStart, or 0 when the device is not started, as when buffers
    // of a never started device are reset.
    event.param2 = started ? static_cast<uintptr_t>(elapsed.count()) : 0;
    event.ioStatus = ioStatus;
    callbacks->Post(event);
  }
  void ShortMessage(uint32_t packed) override { Post(Message::kInData, packed); }
  void BadMessage(uint32_t packed) override { Post(Message::kInError, packed); }
  void BufferDone(MidiHeader* header, bool cut) override {
    Post(cut ? Message::kInLongError : Message::kInLongData, reinterpret_cast<uintptr_t>(header));
  }
};

// An open output. The fields are guarded by the api's mutex_, except that writes on the link and
// its destruction after opening are serialised by writeMutex.
struct DriverMidiApi::OutDevice {
  OutHandle handle = nullptr;
  std::u16string name;
  OutCallback callback = nullptr;
  uintptr_t instance = 0;
  std::unique_ptr<OutputLink> link;
  std::deque<MidiHeader*> queue;  // the front one is being written while busy
  bool busy = false;
  // A count and not a flag, so that with two overlapping resets the first to finish does not let
  // the writer start again under the second.
  int resetting = 0;              // resets in progress: nothing new is started
  bool stop = false;
  // Token of the write in progress, null between writes. Cancelling it is how a reset or the
  // destructor cuts a long write short.
  std::shared_ptr<CancelToken> current;
  uint8_t runningStatus = 0;
  std::condition_variable wake;   // work for the writer (with the api's mutex)
  std::condition_variable idle;   // the writer finished a message
  std::mutex writeMutex;          // one write at a time on the link
  std::thread writer;
};

DriverMidiApi::DriverMidiApi(std::shared_ptr<Transport> transport) : transport_(std::move(transport)) {}

// Takes the devices out of the maps under the lock, then tears them down without it. Both halves
// need that: a link's thread may be waiting for mutex_ in OnInput, and a writer must take mutex_
// again before it can see `stop` and return.
DriverMidiApi::~DriverMidiApi() {
  std::map<InHandle, std::unique_ptr<InDevice>> inputs;
  std::map<OutHandle, std::shared_ptr<OutDevice>> outputs;
  {
    std::lock_guard lock(mutex_);
    inputs.swap(inputs_);
    outputs.swap(outputs_);
    for (auto& [handle, device] : inputs) device->closed = true;
    for (auto& [handle, device] : outputs) {
      device->stop = true;
      // Without this the join below would last until the whole long message had been written.
      if (device->current) device->current->Cancel();
      device->wake.notify_all();
    }
  }
  for (auto& [handle, device] : inputs) device->link.reset();
  for (auto& [handle, device] : outputs) {
    device->writer.join();
    std::lock_guard write(device->writeMutex);
    device->link.reset();
  }
  // Events still queued are dropped with the callback thread.
}

DriverMidiApi::InDevice* DriverMidiApi::FindIn(InHandle handle) const {
  auto it = inputs_.find(handle);
  return it == inputs_.end() ? nullptr : it->second.get();
}

DriverMidiApi::OutDevice* DriverMidiApi::FindOut(OutHandle handle) const {
  auto it = outputs_.find(handle);
  return it == outputs_.end() ? nullptr : it->second.get();
}

// Must be called without mutex_: a callback being waited for may itself call into this object and
// need the lock. The target is the last event posted at the time of the call, so later events do
// not prolong the wait.
void DriverMidiApi::WaitForPosted() { callbacks_.WaitDelivered(callbacks_.LastPosted()); }

bool DriverMidiApi::WaitForCallbacks(std::chrono::milliseconds timeout) {
  return callbacks_.WaitDelivered(callbacks_.LastPosted(), timeout);
}

// ---- input ----------------------------------------------------------------

uint32_t DriverMidiApi::InDeviceCount() { return static_cast<uint32_t>(transport_->InputNames().size()); }

Result DriverMidiApi::InDeviceName(uint32_t id, std::u16string& name) {
  std::vector<std::u16string> names = transport_->InputNames();
  if (id >= names.size()) return kErrBadDeviceId;
  name = TruncateDeviceName(names[id]);
  return kOk;
}

Result DriverMidiApi::InDeviceNameByHandle(InHandle handle, std::u16string& name) {
  std::lock_guard lock(mutex_);
  InDevice* device = FindIn(handle);
  if (device == nullptr) return kErrInvalidHandle;
  // The name was stored at opening, so it does not depend on the present device numbering; a
  // device that went away is still reported as kErrNoDriver.
  if (!device->link->Alive()) return kErrNoDriver;
  name = device->name;
  return kOk;
}

// Opens the link before the device is entered in the map, so no other call can reach a half-built
// device. On failure *handle stays null and the device is discarded.
Result DriverMidiApi::InOpen(InHandle* handle, uint32_t id, InCallback callback, uintptr_t instance,
                             uint32_t flags) {
  if (handle == nullptr) return kErrInvalidParam;
  *handle = nullptr;
  if ((flags & ~kOpenIoStatus) != 0) return kErrInvalidFlag;
  std::vector<std::u16string> names = transport_->InputNames();
  if (id >= names.size()) return kErrBadDeviceId;

  auto device = std::make_unique<InDevice>();
  InDevice* raw = device.get();
  raw->callbacks = &callbacks_;
  // The handle is the device's address, but later calls look it up in the map before using it, so
  // an unknown value gives kErrInvalidHandle.
  raw->handle = reinterpret_cast<InHandle>(raw);
  raw->name = TruncateDeviceName(names[id]);
  raw->callback = callback;
  raw->instance = instance;
  raw->ioStatus = (flags & kOpenIoStatus) != 0;
  // The link may deliver at once; bytes before InStart are dropped, as a
  // driver does.
  Result result = transport_->OpenInput(
      id, [this, raw](const uint8_t* bytes, std::size_t count) { OnInput(raw, bytes, count); }, raw->link);
  if (result != kOk) return result;
  if (!raw->link) return kErrGeneral;

  std::lock_guard lock(mutex_);
  inputs_.emplace(raw->handle, std::move(device));
  *handle = raw->handle;
  return kOk;
}

// Runs on the link's thread. The device pointer stays valid because InClose and the destructor
// destroy the link, which ends delivery, before they free the device.
void DriverMidiApi::OnInput(InDevice* device, const uint8_t* bytes, std::size_t count) {
  std::lock_guard lock(mutex_);
  if (device->closed || !device->started) return;
  device->assembler.Feed(bytes, count, *device);
}

Result DriverMidiApi::InPrepareHeader(InHandle handle, MidiHeader* header) {
  std::lock_guard lock(mutex_);
  InDevice* device = FindIn(handle);
  if (device == nullptr) return kErrInvalidHandle;
  if (!UsableBuffer(header)) return kErrInvalidParam;
  if (!device->link->Alive()) return kErrNoDriver;
  SetFlags(header, kHeaderPrepared, 0);
  return kOk;
}

// Works on a dead link too, so a client can release its headers after the device was unplugged. A
// header that is still queued has to come back through InStop or InReset, or by being filled,
// first.
Result DriverMidiApi::InUnprepareHeader(InHandle handle, MidiHeader* header) {
  std::lock_guard lock(mutex_);
  InDevice* device = FindIn(handle);
  if (device == nullptr) return kErrInvalidHandle;
  if (header == nullptr) return kErrInvalidParam;
  if (device->assembler.Holds(header)) return kErrStillPlaying;
  SetFlags(header, 0, kHeaderPrepared);
  return kOk;
}

Result DriverMidiApi::InAddBuffer(InHandle handle, MidiHeader* header) {
  std::lock_guard lock(mutex_);
  InDevice* device = FindIn(handle);
  if (device == nullptr) return kErrInvalidHandle;
  if (!UsableBuffer(header)) return kErrInvalidParam;
  if (!Prepared(header)) return kErrUnprepared;
  // The same header queued twice would be filled and given back twice, so the second attempt is
  // refused.
  if (device->assembler.Holds(header)) return kErrStillPlaying;
  if (!device->link->Alive()) return kErrNoDriver;
  device->assembler.AddBuffer(header);
  return kOk;
}

Result DriverMidiApi::InStart(InHandle handle) {
  std::lock_guard lock(mutex_);
  InDevice* device = FindIn(handle);
  if (device == nullptr) return kErrInvalidHandle;
  if (!device->link->Alive()) return kErrNoDriver;
  // A second start changes nothing: time stamps go on counting from the first one.
  if (!device->started) {
    device->started = true;
    device->startTime = Clock::now();
  }
  return kOk;
}

// Shared by InStop and InReset. A stop gives back just the buffer that already holds bytes and
// leaves the others queued; a reset gives back the lot. Neither checks that the link is alive, so
// buffers can be recovered from an unplugged device.
Result DriverMidiApi::StopInput(InHandle handle, bool reset) {
  {
    std::lock_guard lock(mutex_);
    InDevice* device = FindIn(handle);
    if (device == nullptr) return kErrInvalidHandle;
    if (reset) {
      device->assembler.Reset(*device);
    } else {
      device->assembler.Stop(*device);
    }
    // Cleared after the assembler has reported, so the buffers given back above still carry the
    // elapsed time and not 0.
    device->started = false;
  }
  // Outside the lock, because the callbacks waited for may need it. When the wait completes, the
  // client has seen the buffers that were given back.
  WaitForPosted();
  return kOk;
}

Result DriverMidiApi::InStop(InHandle handle) { return StopInput(handle, false); }

Result DriverMidiApi::InReset(InHandle handle) { return StopInput(handle, true); }

// Refuses while buffers are queued. After InStop some may remain, so a client that added several
// calls InReset first.
Result DriverMidiApi::InClose(InHandle handle) {
  std::unique_ptr<InDevice> device;
  {
    std::lock_guard lock(mutex_);
    auto it = inputs_.find(handle);
    if (it == inputs_.end()) return kErrInvalidHandle;
    if (it->second->assembler.HasBuffers()) return kErrStillPlaying;
    it->second->closed = true;
    device = std::move(it->second);
    inputs_.erase(it);
  }
  // Must stay outside the lock. Destroying the link waits for its delivery to end, and that thread
  // may be blocked on mutex_ in OnInput; once it gets the lock it finds `closed` set and returns.
  device->link.reset();  // no more input after this
  WaitForPosted();
  callbacks_.Discard(handle, nullptr);  // when closed from a callback, which cannot wait
  return kOk;
}

// ---- output ---------------------------------------------------------------

uint32_t DriverMidiApi::OutDeviceCount() { return static_cast<uint32_t>(transport_->OutputNames().size()); }

Result DriverMidiApi::OutDeviceName(uint32_t id, std::u16string& name) {
  std::vector<std::u16string> names = transport_->OutputNames();
  if (id >= names.size()) return kErrBadDeviceId;
  name = TruncateDeviceName(names[id]);
  return kOk;
}

Result DriverMidiApi::OutDeviceNameByHandle(OutHandle handle, std::u16string& name) {
  std::lock_guard lock(mutex_);
  OutDevice* device = FindOut(handle);
  if (device == nullptr) return kErrInvalidHandle;
  if (!device->link->Alive()) return kErrNoDriver;
  name = device->name;
  return kOk;
}

// Opens the link first, then starts the writer and registers the device. On failure before that
// point no thread exists and *handle is null.
Result DriverMidiApi::OutOpen(OutHandle* handle, uint32_t id, OutCallback callback, uintptr_t instance) {
  if (handle == nullptr) return kErrInvalidParam;
  *handle = nullptr;
  std::vector<std::u16string> names = transport_->OutputNames();
  if (id >= names.size()) return kErrBadDeviceId;

  auto device = std::make_shared<OutDevice>();
  OutDevice* raw = device.get();
  raw->handle = reinterpret_cast<OutHandle>(raw);
  raw->name = TruncateDeviceName(names[id]);
  raw->callback = callback;
  raw->instance = instance;
  Result result = transport_->OpenOutput(id, raw->link);
  if (result != kOk) return result;
  if (!raw->link) return kErrGeneral;

  std::lock_guard lock(mutex_);
  // The writer first locks mutex_, so it does nothing until the device is registered. It may use
  // the raw pointer because OutClose and the destructor join it before releasing their hold on the
  // device.
  raw->writer = std::thread([this, raw] { WriterLoop(raw); });
  outputs_.emplace(raw->handle, std::move(device));
  *handle = raw->handle;
  return kOk;
}

// Checks and unpacks the message under mutex_, then writes it under writeMutex alone. The low byte
// goes first: 0x00403C90 becomes 90 3C 40. While long messages are queued or being written it
// returns kErrNotReady instead of waiting.
Result DriverMidiApi::OutShortMessage(OutHandle handle, uint32_t packed) {
  uint8_t bytes[3];
  std::size_t count;
  std::shared_ptr<OutDevice> device;
  {
    std::lock_guard lock(mutex_);
    auto it = outputs_.find(handle);
    if (it == outputs_.end()) return kErrInvalidHandle;
    // This copy keeps the device alive once mutex_ is released, even if OutClose removes it from
    // the map before the write.
    device = it->second;
    if (!device->link->Alive()) return kErrNoDriver;
    if (device->busy || !device->queue.empty()) return kErrNotReady;
    uint8_t status = packed & 0xFF;
    if (status < 0x80) {
      // Data first: the message continues the running status.
      if (device->runningStatus == 0) return kErrInvalidParam;
      // One less because the status byte is not sent again. After a 0x90 message, 0x403E goes out
      // as the two bytes 3E 40.
      count = ShortMessageLength(device->runningStatus) - 1;
      for (std::size_t i = 0; i < count; ++i) bytes[i] = (packed >> (8 * i)) & 0xFF;
    } else {
      if (status == 0xF0 || status == 0xF7) return kErrInvalidParam;  // system-exclusive goes long
      count = ShortMessageLength(status);
      for (std::size_t i = 0; i < count; ++i) bytes[i] = (packed >> (8 * i)) & 0xFF;
    }
    // Data bytes must be below 0x80. The check comes before the running status is updated, so a
    // message rejected here leaves it as it was.
    for (std::size_t i = (status < 0x80 ? 0 : 1); i < count; ++i) {
      if (bytes[i] >= 0x80) return kErrInvalidParam;
    }
    // Real-time bytes from 0xF8 up match neither branch, so they leave the running status alone.
    if (status >= 0x80 && status < 0xF0) {
      device->runningStatus = status;
    } else if (status >= 0xF0 && status < 0xF8) {
      device->runningStatus = 0;  // system common messages end running status
    }
  }
  std::lock_guard write(device->writeMutex);
  if (!device->link) return kErrInvalidHandle;  // closed meanwhile
  return device->link->WriteShort(bytes, count);
}

Result DriverMidiApi::OutPrepareHeader(OutHandle handle, MidiHeader* header) {
  std::lock_guard lock(mutex_);
  OutDevice* device = FindOut(handle);
  if (device == nullptr) return kErrInvalidHandle;
  if (!UsableBuffer(header)) return kErrInvalidParam;
  SetFlags(header, kHeaderPrepared, 0);
  return kOk;
}

Result DriverMidiApi::OutUnprepareHeader(OutHandle handle, MidiHeader* header) {
  std::lock_guard lock(mutex_);
  OutDevice* device = FindOut(handle);
  if (device == nullptr) return kErrInvalidHandle;
  if (header == nullptr) return kErrInvalidParam;
  // The message being written stays at the front of the queue until its write has returned, so
  // this search covers it as well as the waiting ones.
  for (MidiHeader* queued : device->queue) {
    if (queued == header) return kErrStillPlaying;
  }
  SetFlags(header, 0, kHeaderPrepared);
  return kOk;
}

// Queues the header and returns at once; the writer thread sends it and a kOutDone event gives it
// back. The client must leave header and data in place until then, since the queue holds pointers
// and not copies.
Result DriverMidiApi::OutLongMessage(OutHandle handle, MidiHeader* header) {
  std::lock_guard lock(mutex_);
  OutDevice* device = FindOut(handle);
  if (device == nullptr) return kErrInvalidHandle;
  if (!UsableBuffer(header)) return kErrInvalidParam;
  if (!Prepared(header)) return kErrUnprepared;
  for (MidiHeader* queued : device->queue) {
    if (queued == header) return kErrStillPlaying;
  }
  if (!device->link->Alive()) return kErrNoDriver;
  // Asked before the flags or the queue change, so a refused header stays as it was and can be
  // offered again.
  Result admitted = device->link->Admit(header->bufferLength);
  if (admitted != kOk) return admitted;
  SetFlags(header, kHeaderInQueue, kHeaderDone | kHeaderFailed);
  device->queue.push_back(header);
  device->wake.notify_all();
  return kOk;
}

// Body of the writer thread: takes one message at a time, writes it with mutex_ released, then
// gives it back. New messages can be queued and a reset can cancel while the write is running.
void DriverMidiApi::WriterLoop(OutDevice* device) {
  std::unique_lock lock(mutex_);
  for (;;) {
    device->wake.wait(lock, [device] { return device->stop || (device->resetting == 0 && !device->queue.empty()); });
    if (device->stop) return;
    MidiHeader* header = device->queue.front();
    auto token = std::make_shared<CancelToken>();
    // Published together with `busy` before the lock is released, so a reset that sees a write in
    // progress also finds a token to cancel.
    device->current = token;
    device->busy = true;
    lock.unlock();
    Result result;
    {
      std::lock_guard write(device->writeMutex);
      result = device->link->WriteLong(header->data, header->bufferLength, *token);
    }
    lock.lock();
    device->busy = false;
    device->current.reset();
    device->queue.pop_front();
    // A cancelled message counts as failed even if its last byte got out just before the cancel.
    GiveBackOutput(device, header, result != kOk || token->IsCancelled());
    // Wakes a reset waiting for `busy` to fall. It comes after the header was given back, so this
    // message's event precedes those of the messages the reset gives back.
    device->idle.notify_all();
  }
}

// The flags are settled before the event is posted, so the callback finds the header marked done.
// Callers take the header off the queue first.
void DriverMidiApi::GiveBackOutput(OutDevice* device, MidiHeader* header, bool failed) {
  SetFlags(header, kHeaderDone | (failed ? kHeaderFailed : 0), kHeaderInQueue);
  CallbackEvent event;
  event.out = device->handle;
  event.outCallback = device->callback;
  event.instance = device->instance;
  event.message = Message::kOutDone;
  event.param1 = reinterpret_cast<uintptr_t>(header);
  callbacks_.Post(event);
}

// With three messages queued and the first being written, the write is cancelled and the writer
// gives the first back; this call then gives back the second and third as failed, in order.
Result DriverMidiApi::OutReset(OutHandle handle) {
  {
    std::unique_lock lock(mutex_);
    OutDevice* device = FindOut(handle);
    if (device == nullptr) return kErrInvalidHandle;
    ++device->resetting;
    if (device->current) device->current->Cancel();
    // Waiting releases mutex_, which the writer needs to finish. Once it is done, `resetting`
    // keeps it from taking the next message.
    device->idle.wait(lock, [device] { return !device->busy; });
    while (!device->queue.empty()) {
      MidiHeader* header = device->queue.front();
      device->queue.pop_front();
      GiveBackOutput(device, header, true);
    }
    device->runningStatus = 0;
    // The queue was emptied under the same hold of the lock, so the writer needs no waking here;
    // the next OutLongMessage does that.
    --device->resetting;
  }
  WaitForPosted();
  return kOk;
}

Result DriverMidiApi::OutClose(OutHandle handle) {
  std::shared_ptr<OutDevice> device;
  {
    std::lock_guard lock(mutex_);
    auto it = outputs_.find(handle);
    if (it == outputs_.end()) return kErrInvalidHandle;
    // Output has to be finished or reset before closing, so the writer is idle here and the join
    // below is short.
    if (it->second->busy || !it->second->queue.empty()) return kErrStillPlaying;
    device = std::move(it->second);
    outputs_.erase(it);
    device->stop = true;
    device->wake.notify_all();
  }
  device->writer.join();
  {
    // A short send that found the device before it left the map may still be writing. This waits
    // for it, and one that comes later finds the link null.
    std::lock_guard write(device->writeMutex);
    device->link.reset();
  }
  WaitForPosted();
  callbacks_.Discard(nullptr, handle);
  return kOk;
}

}  // namespace platform::midi
