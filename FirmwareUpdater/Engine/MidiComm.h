#pragma once
// The MIDI port manager: the port lists, the driver callbacks and the thread
// pool (one worker) on which captured messages are distributed.
//
// Locks:
//  - the list lock guards both port lists and every port's handle; the
//    driver's callbacks hold it while they look a handle up and use the port;
//  - the open lock makes opening, reopening and closing devices one step at a
//    time. The callbacks never take it, so devices are stopped, reset and
//    closed under it but never under the list lock: those calls wait for the
//    callbacks.
// Order: open lock, then a render port's send lock, then the list lock.
#include "Engine/MidiCapturePort.h"
#include "Engine/MidiCommInterface.h"
#include "Engine/MidiRenderPort.h"

#include <ql/Mutex.h>
#include <ql/RCPtrArray.h>
#include <ql/ThreadPool.h>
#include <ql/ThreadWorker.h>

#include <platform/midi/MidiApi.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace QL {

class LMidiComm : public LMidiCommInterface, public LThreadWorker
{
public:
    // How long Send waits for the device to take a long message.
    static constexpr uint32_t kDefaultSendTimeoutMs = 10000;

    // On the process's MIDI backend, or on `api`. Throws when the pool's
    // threads cannot be made.
    static RCPtr<LMidiComm> Create();
    static RCPtr<LMidiComm> Create(std::shared_ptr<platform::midi::MidiApi> api);

    QLRESULT OpenCapturePort(const WString& name, RCPtr<LMidiCapturePort>& out) override;
    QLRESULT OpenRenderPort(const WString& name, RCPtr<LMidiRenderPort>& out) override;
    int32_t Send(const RCPtr<LMidiRenderPort>& port, const IArray<signed char>& bytes) override;

    // The pool job: distributes one captured message (the parameter, an
    // LMidiCaptureNotificationData) as "NID_MIDI_DATA_CAPTURED".
    QLRESULT DoWork(RCPtr<LRefCountedObject>& params) override;

    // Waits until every message queued to the pool so far has been
    // distributed: S_OK, or E_FAIL when that takes longer than the time-out.
    // Once the capture ports are released nothing new is queued, so a client
    // may then leave the manager without a delivery in flight on the pool
    // thread. On the pool thread itself it returns S_FALSE at once.
    QLRESULT FlushCapturedData(uint32_t timeoutMs);

    // The send time-out of this manager, and the one new managers start with
    // (kDefaultSendTimeoutMs unless changed; tests shorten it).
    void SetSendTimeout(uint32_t milliseconds) noexcept { m_sendTimeoutMs.store(milliseconds); }
    uint32_t GetSendTimeout() const noexcept { return m_sendTimeoutMs.load(); }
    static void SetDefaultSendTimeout(uint32_t milliseconds) noexcept;
    static uint32_t GetDefaultSendTimeout() noexcept;

    // Ports in the lists, that is, ports held open from outside.
    uint32_t GetCapturePortCount() const;
    uint32_t GetRenderPortCount() const;

    platform::midi::MidiApi& GetMidiApi() const noexcept { return *m_api; }

protected:
    explicit LMidiComm(std::shared_ptr<platform::midi::MidiApi> api);
    // Runs after every port has gone (each holds the manager), so no device
    // callback can reach it any more. It may run on the pool's own worker
    // thread, when a job held the last reference; the pool then does not
    // wait for that thread.
    ~LMidiComm() override;

private:
    friend class LMidiPort;
    friend class LMidiCapturePort;
    friend class LMidiRenderPort;

    static void MidiInCallback(platform::midi::InHandle handle, platform::midi::Message message, uintptr_t instance,
                               uintptr_t param1, uintptr_t param2);
    static void MidiOutCallback(platform::midi::OutHandle handle, platform::midi::Message message,
                                uintptr_t instance, uintptr_t param1, uintptr_t param2);
    void OnMidiInput(platform::midi::InHandle handle, platform::midi::Message message, uintptr_t param1,
                     uintptr_t param2);
    void OnMidiOutput(platform::midi::OutHandle handle, platform::midi::Message message);

    // Queues a finished message to the pool; list lock held.
    void Dispatch(const RCPtr<LMidiCaptureNotificationData>& data);

    // The last port in `list` whose device name matches, with a reference.
    template <class Port>
    RCPtr<Port> FindPort(const RCPtrArray<Port, 1, 0>& list, const WString& name);
    // Puts an opened port into `list`, as an internal reference of the port.
    template <class Port>
    void AddPort(RCPtrArray<Port, 1, 0>& list, const RCPtr<Port>& port);
    // Takes the port out of `list`, unless someone outside holds it again.
    // true when it was taken out. Open lock held.
    template <class Port>
    bool RemovePort(RCPtrArray<Port, 1, 0>& list, Port* port, bool onlyWhenUnheld);
    void ReleaseCapturePort(LMidiCapturePort* port);
    void ReleaseRenderPort(LMidiRenderPort* port);

    // Destroyed last: the ports and the pool's jobs may use it to the end.
    std::shared_ptr<platform::midi::MidiApi> m_api;
    Mutex m_openLock;
    std::atomic<uint32_t> m_sendTimeoutMs;
    std::atomic<std::thread::id> m_poolThread{};  // the thread that last ran a job
    // In the order of construction; destroyed lock first, capture list last.
    RCPtrArray<LMidiCapturePort, 1, 0> m_capturePorts;
    RCPtrArray<LMidiRenderPort, 1, 0> m_renderPorts;
    ConstRCPtr<LThreadPool> m_threadPool;
    mutable Mutex m_lock;
};

} // namespace QL
