// MIDI service of the platform layer: MIDI input and output devices with
// callbacks, in the shape of the classic multimedia MIDI functions, so that the
// port layer above can open devices by number, hand input buffers to the
// driver, send short and long messages and wait for each long message to be
// done.
//
// Backends: ALSA rawmidi (linux/), and a simulated mixer (sim/) that tests
// drive and that the programs use when QL_SIMULATED_MIXER is set (see
// MidiBackend.h).
//
// Callback contract, shared by every backend:
//  1. Callbacks run on a delivery thread of the backend, never inside the call
//     that caused them, one at a time and in order.
//  2. InStop, InReset and OutReset give their buffers back through the
//     callback and return only after those callbacks have run (except when
//     called from a callback, which cannot wait for itself).
//  3. After InClose or OutClose returns, no callback for that handle runs.
//  Because of 2 and 3, do not call stop, reset or close while holding a lock
//  that the callback also takes.
//
// Timestamps (param2 of input messages) are milliseconds since InStart.
// A device serves one client at a time: a second open gives kErrAllocated.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform::midi {

// Result of every call: 0 is success; the other values keep the numbers of the
// multimedia system's codes, because the port layer passes some of them on.
using Result = uint32_t;
inline constexpr Result kOk = 0;
inline constexpr Result kErrGeneral = 1;        // unspecified failure, also a refused message
inline constexpr Result kErrBadDeviceId = 2;    // device number out of range
inline constexpr Result kErrAllocated = 4;      // the device is in use by someone else
inline constexpr Result kErrInvalidHandle = 5;  // not an open handle of this backend
inline constexpr Result kErrNoDriver = 6;       // no such device (any more): it was unplugged
inline constexpr Result kErrNoMemory = 7;
inline constexpr Result kErrInvalidFlag = 10;
inline constexpr Result kErrInvalidParam = 11;  // null pointer, empty buffer, malformed message
inline constexpr Result kErrHandleBusy = 12;    // the port layer's own refusal while closing
inline constexpr Result kErrUnprepared = 64;    // header not prepared
inline constexpr Result kErrStillPlaying = 65;  // header (or a header of the handle) still queued
inline constexpr Result kErrNotReady = 67;      // output busy with a long message

// Callback messages. Open and close notices are not sent: nothing needs them.
enum class Message : uint32_t {
  kInData = 0x3C3,       // param1: packed short message (status in the low byte), param2: time
  kInLongData = 0x3C4,   // param1: MidiHeader* given back, param2: time
  kInError = 0x3C5,      // param1: packed invalid message, param2: time
  kInLongError = 0x3C6,  // param1: MidiHeader* with a cut system-exclusive message, param2: time
  kInMoreData = 0x3CC,   // as kInData, when more input is already waiting (only with io status)
  kOutDone = 0x3C9,      // param1: MidiHeader* of a long message the device is done with
};

// Header flags (MidiHeader::flags).
inline constexpr uint32_t kHeaderDone = 0x1;      // given back by the driver
inline constexpr uint32_t kHeaderPrepared = 0x2;
inline constexpr uint32_t kHeaderInQueue = 0x4;   // owned by the driver until given back
// Our addition: set with kHeaderDone when an output header is given back
// without all of its bytes reaching the device (the device went away, or a
// reset cut the message short), so a caller never takes that for success.
inline constexpr uint32_t kHeaderFailed = 0x80000000u;

// A data buffer handed to the driver: an input buffer for system-exclusive
// data, or a long message to send. The caller owns the memory; while the
// header is queued (kHeaderInQueue) only the driver touches data and
// bytesRecorded.
struct MidiHeader {
  uint8_t* data = nullptr;
  uint32_t bufferLength = 0;
  uint32_t bytesRecorded = 0;  // input: bytes the driver stored
  uintptr_t user = 0;          // the caller's own value
  std::atomic<uint32_t> flags{0};
};

// Opaque device handles; null means "not open".
struct InDeviceTag;
struct OutDeviceTag;
using InHandle = InDeviceTag*;
using OutHandle = OutDeviceTag*;

using InCallback = void (*)(InHandle, Message, uintptr_t instance, uintptr_t param1, uintptr_t param2);
using OutCallback = void (*)(OutHandle, Message, uintptr_t instance, uintptr_t param1, uintptr_t param2);

// Device names are cut to this many UTF-16 units, as the multimedia system's.
inline constexpr std::size_t kMaxDeviceNameLength = 31;

// InOpen flag: short messages that arrive while more input is waiting are
// delivered as kInMoreData.
inline constexpr uint32_t kOpenIoStatus = 0x20;

class MidiApi {
 public:
  virtual ~MidiApi() = default;

  // Input devices, numbered 0..count-1 in a stable order.
  virtual uint32_t InDeviceCount() = 0;
  virtual Result InDeviceName(uint32_t id, std::u16string& name) = 0;
  // Name of an open device; kErrNoDriver once the device has gone away.
  virtual Result InDeviceNameByHandle(InHandle handle, std::u16string& name) = 0;
  virtual Result InOpen(InHandle* handle, uint32_t id, InCallback callback, uintptr_t instance,
                        uint32_t flags) = 0;
  virtual Result InPrepareHeader(InHandle handle, MidiHeader* header) = 0;
  virtual Result InUnprepareHeader(InHandle handle, MidiHeader* header) = 0;  // kErrStillPlaying while queued
  // Queues an input buffer; system-exclusive data fills the queued buffers in
  // order, each given back with kInLongData when full or at F7.
  virtual Result InAddBuffer(InHandle handle, MidiHeader* header) = 0;
  virtual Result InStart(InHandle handle) = 0;
  // Stops input; a partly filled buffer is given back, empty ones stay queued.
  virtual Result InStop(InHandle handle) = 0;
  // Stops input and gives every queued buffer back (kInLongData, done, with
  // the bytes stored so far, usually 0).
  virtual Result InReset(InHandle handle) = 0;
  virtual Result InClose(InHandle handle) = 0;  // kErrStillPlaying while buffers are queued

  // Output devices.
  virtual uint32_t OutDeviceCount() = 0;
  virtual Result OutDeviceName(uint32_t id, std::u16string& name) = 0;
  virtual Result OutDeviceNameByHandle(OutHandle handle, std::u16string& name) = 0;
  virtual Result OutOpen(OutHandle* handle, uint32_t id, OutCallback callback, uintptr_t instance) = 0;
  // A channel or system message of one to three bytes, status in the low
  // byte; returns once it is written. kErrNotReady while a long message is
  // queued.
  virtual Result OutShortMessage(OutHandle handle, uint32_t packed) = 0;
  virtual Result OutPrepareHeader(OutHandle handle, MidiHeader* header) = 0;
  // Queues bufferLength bytes of data; returns at once. kOutDone follows once
  // the bytes have been drained to the device (or the message was cut short,
  // then with kHeaderFailed).
  virtual Result OutLongMessage(OutHandle handle, MidiHeader* header) = 0;
  virtual Result OutUnprepareHeader(OutHandle handle, MidiHeader* header) = 0;  // kErrStillPlaying while queued
  // Cuts the message being sent short and gives every queued header back.
  virtual Result OutReset(OutHandle handle) = 0;
  virtual Result OutClose(OutHandle handle) = 0;  // kErrStillPlaying while headers are queued
};

// Number of bytes of the short message that begins with `status`, counting the
// status itself, as a device reads it: 3, 2 or 1.
std::size_t ShortMessageLength(uint8_t status);

}  // namespace platform::midi
