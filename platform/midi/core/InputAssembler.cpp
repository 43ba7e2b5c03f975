/*
 * Sorts a MIDI byte stream one byte at a time into real-time, system-exclusive, status and data
 * bytes. The state lives in the object, so a message may be split over several Feed calls at any
 * point. Short messages are gathered in message_ and reported when complete, while
 * system-exclusive bytes go straight into the front buffer of the queue. Finished buffers leave
 * through GiveBack, which takes them off the queue before telling the sink.
 */
#include <platform/midi/core/InputAssembler.h>

#include <algorithm>

namespace platform::midi {

namespace {

constexpr uint8_t kSysExStart = 0xF0;
constexpr uint8_t kSysExEnd = 0xF7;

// The first byte lands in the lowest bits: 90 3C 40 becomes 0x00403C90. A broken-off 90 3C gives
// 0x3C90.
uint32_t Pack(const uint8_t* bytes, std::size_t count) {
  uint32_t packed = 0;
  for (std::size_t i = 0; i < count && i < 3; ++i) packed |= uint32_t(bytes[i]) << (8 * i);
  return packed;
}

void MarkDone(MidiHeader* header) {
  uint32_t flags = header->flags.load();
  header->flags.store((flags | kHeaderDone) & ~kHeaderInQueue);
}

}  // namespace

// Length including the status byte: 3 for 0x90, 2 for 0xC5. Undefined system bytes such as 0xF4,
// and values that are no status at all, count as 1.
std::size_t ShortMessageLength(uint8_t status) {
  if (status >= 0x80 && status < 0xC0) return 3;
  if (status >= 0xC0 && status < 0xE0) return 2;
  if (status >= 0xE0 && status < 0xF0) return 3;
  if (status == 0xF1 || status == 0xF3) return 2;
  if (status == 0xF2) return 3;
  return 1;
}

// The buffer must have room for at least one byte, because SysExByte stores before it checks
// whether the buffer is full.
void InputAssembler::AddBuffer(MidiHeader* header) {
  header->bytesRecorded = 0;
  header->flags.store((header->flags.load() | kHeaderInQueue) & ~kHeaderDone);
  buffers_.push_back(header);
}

bool InputAssembler::Holds(const MidiHeader* header) const {
  return std::find(buffers_.begin(), buffers_.end(), header) != buffers_.end();
}

void InputAssembler::Feed(const uint8_t* bytes, std::size_t count, Sink& sink) {
  for (std::size_t i = 0; i < count; ++i) Byte(bytes[i], sink);
}

void InputAssembler::Byte(uint8_t byte, Sink& sink) {
  if (byte >= 0xF8) {
    // Real-time messages may appear anywhere, even inside another message,
    // and do not disturb it.
    sink.ShortMessage(byte);
  } else if (inSysEx_ && (byte < 0x80 || byte == kSysExEnd)) {
    SysExByte(byte, sink);
  } else if (byte >= 0x80) {
    StatusByte(byte, sink);
  } else {
    DataByte(byte, sink);
  }
}

// Looks for a buffer at each byte, so a buffer added in the middle of a message receives the rest
// of it. With 4-byte buffers, F0 01 02 03 04 F7 comes back as four bytes and then two.
void InputAssembler::SysExByte(uint8_t byte, Sink& sink) {
  if (buffers_.empty()) {
    ++dropped_;
    if (byte == kSysExEnd) inSysEx_ = false;
    return;
  }
  MidiHeader* header = buffers_.front();
  header->data[header->bytesRecorded++] = byte;
  // The end byte is tested before the full test, so a message that exactly fills its buffer gives
  // that buffer back once.
  if (byte == kSysExEnd) {
    inSysEx_ = false;
    GiveBack(sink, false);
  } else if (header->bytesRecorded >= header->bufferLength) {
    GiveBack(sink, false);  // full: the message goes on in the next buffer
  }
}

void InputAssembler::StatusByte(uint8_t status, Sink& sink) {
  if (inSysEx_) {
    // A status byte ends system-exclusive data that never saw its F7.
    inSysEx_ = false;
    // A front buffer without bytes has nothing to report and stays queued for the next message.
    if (!buffers_.empty() && buffers_.front()->bytesRecorded > 0) GiveBack(sink, true);
  }
  // A short message still missing bytes is reported as bad before the new one begins: 90 3C
  // followed by 80 reports 0x3C90.
  AbandonPartial(sink);
  if (status == kSysExStart) {
    runningStatus_ = 0;
    inSysEx_ = true;
    SysExByte(status, sink);
    return;
  }
  if (status == kSysExEnd) {
    runningStatus_ = 0;
    sink.BadMessage(status);
    return;
  }
  runningStatus_ = status < 0xF0 ? status : 0;  // system common messages cancel running status
  message_[0] = status;
  have_ = 1;
  need_ = ShortMessageLength(status);
  if (need_ == 1) {
    sink.ShortMessage(status);
    have_ = 0;
  }
}

// With no message under way, a data byte starts one from the running status: 90 3C 40 3E 40 yields
// two messages, the second being 0x00403E90.
void InputAssembler::DataByte(uint8_t byte, Sink& sink) {
  if (have_ == 0) {
    if (runningStatus_ == 0) {
      sink.ShortMessage(byte);  // nothing to attach it to: handed on alone
      return;
    }
    message_[0] = runningStatus_;
    have_ = 1;
    need_ = ShortMessageLength(runningStatus_);
  }
  message_[have_++] = byte;
  if (have_ == need_) {
    sink.ShortMessage(Pack(message_, have_));
    have_ = 0;
  }
}

void InputAssembler::AbandonPartial(Sink& sink) {
  if (have_ > 0) {
    sink.BadMessage(Pack(message_, have_));
    have_ = 0;
  }
}

void InputAssembler::GiveBack(Sink& sink, bool cut) {
  MidiHeader* header = buffers_.front();
  buffers_.pop_front();
  MarkDone(header);
  sink.BufferDone(header, cut);
}

// The partly filled buffer is given back as a normal one, not as cut. Buffers without bytes stay
// queued, and the count of dropped bytes is kept.
void InputAssembler::Stop(Sink& sink) {
  if (!buffers_.empty() && buffers_.front()->bytesRecorded > 0) GiveBack(sink, false);
  inSysEx_ = false;
  runningStatus_ = 0;
  have_ = 0;
}

// Stop runs first, so the partly filled buffer comes back ahead of the empty ones, which report 0
// recorded bytes.
void InputAssembler::Reset(Sink& sink) {
  Stop(sink);
  while (!buffers_.empty()) GiveBack(sink, false);
}

}  // namespace platform::midi
