// Cuts an incoming MIDI byte stream into what a driver hands to its client:
// short messages (with running status), and system-exclusive data stored into
// the queued input buffers, each given back when full or at F7. A 300-byte
// message thus comes back as 256 + 44 bytes in two 256-byte buffers.
//
// Not thread-safe: the driver core calls it under its lock.
#pragma once

#include <platform/midi/MidiApi.h>

#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform::midi {

class InputAssembler {
 public:
  class Sink {
   public:
    virtual ~Sink() = default;
    virtual void ShortMessage(uint32_t packed) = 0;
    // A message that broke off (a status byte inside it) or a stray F7.
    virtual void BadMessage(uint32_t packed) = 0;
    // A buffer given back, done; `cut` when its system-exclusive message
    // broke off before F7.
    virtual void BufferDone(MidiHeader* header, bool cut) = 0;
  };

  // Queues a buffer behind the others; it is filled from its start.
  void AddBuffer(MidiHeader* header);
  void Feed(const uint8_t* bytes, std::size_t count, Sink& sink);
  // Forgets any half-received message; a partly filled buffer is given back.
  void Stop(Sink& sink);
  // As Stop, and every queued buffer is given back.
  void Reset(Sink& sink);

  bool Holds(const MidiHeader* header) const;
  bool HasBuffers() const { return !buffers_.empty(); }
  // System-exclusive bytes thrown away because no buffer was queued.
  uint64_t DroppedBytes() const { return dropped_; }

 private:
  void Byte(uint8_t byte, Sink& sink);
  void SysExByte(uint8_t byte, Sink& sink);
  void StatusByte(uint8_t status, Sink& sink);
  void DataByte(uint8_t byte, Sink& sink);
  void GiveBack(Sink& sink, bool cut);
  void AbandonPartial(Sink& sink);

  std::deque<MidiHeader*> buffers_;
  bool inSysEx_ = false;
  uint8_t runningStatus_ = 0;  // channel status reused by bare data bytes
  uint8_t message_[3] = {};    // short message being gathered
  std::size_t have_ = 0;       // bytes of message_ so far, 0 when none
  std::size_t need_ = 0;       // bytes message_ will hold
  uint64_t dropped_ = 0;
};

}  // namespace platform::midi
