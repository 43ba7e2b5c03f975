// MidiApi over a Transport: the handle bookkeeping, header rules, input
// cutting, output queue and callback delivery that a multimedia MIDI driver
// provides, written once for every backend (ALSA and the simulator both run
// this code).
//
// The backend must not be destroyed from one of its own callbacks (its
// delivery thread cannot wait for itself): keep the last reference elsewhere.
#pragma once

#include <platform/midi/MidiApi.h>
#include <platform/midi/core/CallbackThread.h>
#include <platform/midi/core/Transport.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

namespace platform::midi {

class DriverMidiApi : public MidiApi {
 public:
  explicit DriverMidiApi(std::shared_ptr<Transport> transport);
  // Devices still open are closed without further callbacks.
  ~DriverMidiApi() override;
  DriverMidiApi(const DriverMidiApi&) = delete;
  DriverMidiApi& operator=(const DriverMidiApi&) = delete;

  uint32_t InDeviceCount() override;
  Result InDeviceName(uint32_t id, std::u16string& name) override;
  Result InDeviceNameByHandle(InHandle handle, std::u16string& name) override;
  Result InOpen(InHandle* handle, uint32_t id, InCallback callback, uintptr_t instance, uint32_t flags) override;
  Result InPrepareHeader(InHandle handle, MidiHeader* header) override;
  Result InUnprepareHeader(InHandle handle, MidiHeader* header) override;
  Result InAddBuffer(InHandle handle, MidiHeader* header) override;
  Result InStart(InHandle handle) override;
  Result InStop(InHandle handle) override;
  Result InReset(InHandle handle) override;
  Result InClose(InHandle handle) override;

  uint32_t OutDeviceCount() override;
  Result OutDeviceName(uint32_t id, std::u16string& name) override;
  Result OutDeviceNameByHandle(OutHandle handle, std::u16string& name) override;
  Result OutOpen(OutHandle* handle, uint32_t id, OutCallback callback, uintptr_t instance) override;
  Result OutShortMessage(OutHandle handle, uint32_t packed) override;
  Result OutPrepareHeader(OutHandle handle, MidiHeader* header) override;
  Result OutLongMessage(OutHandle handle, MidiHeader* header) override;
  Result OutUnprepareHeader(OutHandle handle, MidiHeader* header) override;
  Result OutReset(OutHandle handle) override;
  Result OutClose(OutHandle handle) override;

  // For tests: waits until every callback caused so far has run; true when
  // that happened within `timeout`.
  bool WaitForCallbacks(std::chrono::milliseconds timeout);

 private:
  struct InDevice;
  struct OutDevice;

  InDevice* FindIn(InHandle handle) const;  // lock held
  OutDevice* FindOut(OutHandle handle) const;
  void OnInput(InDevice* device, const uint8_t* bytes, std::size_t count);
  Result StopInput(InHandle handle, bool reset);
  void WriterLoop(OutDevice* device);
  void GiveBackOutput(OutDevice* device, MidiHeader* header, bool failed);  // lock held
  void WaitForPosted();

  std::shared_ptr<Transport> transport_;
  CallbackThread callbacks_;
  mutable std::mutex mutex_;  // guards the device maps and every device's state
  std::map<InHandle, std::unique_ptr<InDevice>> inputs_;
  std::map<OutHandle, std::shared_ptr<OutDevice>> outputs_;  // shared: a short send may still hold one
};

}  // namespace platform::midi
