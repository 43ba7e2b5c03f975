#pragma once
// The MIDI updater's engine. It finds the mixer by the names of its MIDI
// ports, asks it for its identity (the universal identity request) and reads
// the firmware version from the reply, tells a device that answers (normal
// firmware) from one whose ports exist but stay silent (update mode), and
// updates it by sending the firmware file unchanged, in 128-byte slices with a
// pause of 20 ms after each.
//
// Threads: every operation runs on the UI thread except PerformUpdate (the
// job thread) and OnMidiDataCaptured (the MIDI layer's pool thread). The
// engine's lock guards what those threads share: the found devices, the MIDI
// manager, the handler table and the device being probed.
#include "Engine/FoundDevices.h"
#include "Engine/MidiCommInterface.h"
#include "Engine/UpdateEngineInterface.h"

#include <ql/Array.h>
#include <ql/ArrayBuffer.h>
#include <ql/Event.h>
#include <ql/Mutex.h>
#include <ql/NotificationClient.h>
#include <ql/NotificationHandler.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/SimpleFixedArray.h>
#include <ql/StringT.h>

#include <atomic>
#include <functional>
#include <cstdint>

namespace QL {
class LMidiCapturePort;
class LMidiRenderPort;
} // namespace QL

class LUpdateEngine : public LUpdateEngineInterface, public QL::LNotificationClient
{
public:
    // One found device.
    struct DeviceDefinitionEx
    {
        DeviceDefinitionEx() = default;
        explicit DeviceDefinitionEx(const DeviceDefinition& source) : definition(source) {}
        DeviceDefinitionEx(const DeviceDefinitionEx&) = default;
        DeviceDefinitionEx& operator=(const DeviceDefinitionEx&) = default;
        virtual ~DeviceDefinitionEx() = default;

        DeviceDefinition definition;
        FirmwareVersion version;  // zero and empty until the device answers
        bool inUpdateMode = false;
        FailureReason failureReason = NoReason;
    };

    using ByteArray = QL::ArrayBuffer<signed char>;

    static constexpr uint16_t kSliceSize = 128;
    static constexpr uint16_t kInterMessageDelayMs = 20;
    static constexpr uint32_t kIdentityReplyLength = 37;
    static constexpr uint32_t kDefaultReplyTimeoutMs = 2000;
    // How often a reply wait asks whether the program is ending.
    static constexpr uint32_t kCancellableWaitSliceMs = 33;
    // How long a manager that is being replaced may take to hand over the
    // messages it has captured already.
    static constexpr uint32_t kManagerFlushTimeoutMs = 10000;

    static QL::RCPtr<LUpdateEngine> Create();

    // How long a probe waits for the identity reply: kDefaultReplyTimeoutMs
    // unless changed. Engines take the value when they are made (tests that
    // expect a silent device shorten it).
    static void SetDefaultReplyTimeout(uint32_t milliseconds) noexcept;
    static uint32_t GetDefaultReplyTimeout() noexcept;

    // The request F0 7E 7F 06 01 F7, and the test of a reply: exactly 37
    // bytes, F0 7E <any device> 06 02.
    static const QL::SimpleFixedArray<signed char, 6>& GetIdentityRequest();
    static bool IsIdentityReply(const QL::IArray<signed char>& bytes);
    // The version in reply bytes 11 to 14 (signed bytes widened). Its text is
    // "1.0" for 1.1.0.0 to 1.1.0.7, else "major.minor".
    static void ParseIdentityReply(const QL::IArray<signed char>& bytes, FirmwareVersion& version);

    // LUpdateEngineInterface
    QLRESULT Initialize(const QL::WString& commandLine) override;
    QLRESULT GetFoundDevices(QL::IArray<DeviceDefinition>& out) override;
    // Refused (E_FAIL) while an update runs: a probe replaces the MIDI
    // manager the transfer sends through.
    QLRESULT RefreshSelectedDeviceState() override;
    QLRESULT EnterUpdateMode() override;
    // Compares the revision as well.
    bool IsUpdateNeeded() override;
    // Marks the transfer as running from the hand-over on.
    QLRESULT StartUpdate() override;
    QLRESULT AbortUpdate() override;
    QLRESULT EnumerateDevices() override;
    uint32_t GetFoundDeviceCount() override;
    bool IsDeviceInUpdateMode(int32_t index) override;
    QLRESULT GetDeviceErrorReason(int32_t index, FailureReason& reason) override;
    QLRESULT GetDeviceFirmwareVersion(int32_t index, FirmwareVersion& version) override;
    QLRESULT PerformUpdate() override;

    // Sends the bytes framed by F0 and F7; what the send returns (the byte
    // count, or its failure), E_FAIL without a port or a manager.
    virtual QLRESULT SendSysExMessage(const QL::IArray<signed char>& bytes, const QL::RCPtr<QL::LMidiRenderPort>& port);
    // The transfer: the file in slices, with progress and a pause after each.
    // E_ABORT when the abort flag was set.
    virtual QLRESULT SendFirmwareSlices(const QL::IArray<signed char>& file, const QL::WString& captureName,
                                        const QL::WString& renderName);
    // A second transfer that nothing selects: the file's messages one by one,
    // each cut at F7 or a carriage return.
    virtual QLRESULT SendFirmwareMessages(const QL::IArray<signed char>& file, const QL::WString& captureName,
                                          const QL::WString& renderName);
    // Sends the request as it is; what Send returns (the byte count on
    // success), or E_FAIL without a port.
    virtual QLRESULT SendIdentityRequest(const QL::RCPtr<QL::LMidiRenderPort>& port);
    // Asks for the identity and waits for the reply (S_OK) or the time-out
    // (E_FAIL), or until the program is asked to end (E_ABORT). The capture
    // port is held only to keep the input open.
    virtual QLRESULT QueryDeviceIdentity(DeviceDefinitionEx& record, const QL::RCPtr<QL::LMidiCapturePort>& capturePort,
                                         const QL::RCPtr<QL::LMidiRenderPort>& renderPort);

    // LNotificationClient: the handler table decides.
    void Receive(const QL::RCPtr<QL::LNotificationDistributor>& sender,
                 const QL::RCPtr<QL::LNotification>& notification) override;
    QLRESULT UnregisterForNotification(const QL::RCPtr<QL::LNotificationDistributor>& distributor,
                                       const char16_t* idText) override;
    QLRESULT ReleaseInternalReferences() override;

    // The manager in use (null before Initialize).
    QL::RCPtr<QL::LMidiCommInterface> GetMidiManager() const;

    // The message mode's walk through a firmware file: bytes are collected
    // into a message (F0 and F7 are left out); at each F7 or carriage return
    // (0D) the message so far goes to `handle` with the position after that
    // byte, and a carriage return then begins the next message. E_FAIL for
    // an empty message at such a point or a failed handle; S_OK otherwise
    // (bytes after the last F7 or 0D are not sent). `stop` is asked before
    // every byte.
    static QLRESULT SplitFirmwareMessages(
        const QL::IArray<signed char>& file,
        const std::function<QLRESULT(const QL::IArray<signed char>& message, uint32_t end)>& handle,
        const std::function<bool()>& stop);

protected:
    LUpdateEngine();
    ~LUpdateEngine() override;

private:
    using HandlerTable = QL::LNotificationHandler<LUpdateEngine>;

    // Replaces the manager by a new one with this engine registered, then
    // checks that both ports can be opened on it (and closes them again).
    bool OpenMidiPorts(const QL::WString& captureName, const QL::WString& renderName);
    // A new manager with this engine registered for its captured data, in
    // place of the old one; false (nothing changed) while an update runs or
    // when the registration fails.
    bool ReplaceMidiManager();
    // Lets the manager deliver what it holds, then leaves it.
    void LeaveMidiManager(const QL::RCPtr<QL::LMidiCommInterface>& manager);
    QLRESULT ProbeDevice(DeviceDefinitionEx& record);
    int32_t OnMidiDataCaptured(const QL::RCPtr<QL::LNotificationDistributor>& sender,
                               const QL::RCPtr<QL::LNotification>& notification);

    // The whole firmware file; false when it cannot be named, opened or read,
    // or is empty.
    bool ReadFirmwareFile(ByteArray& bytes);
    // The two failure paths of an update: before anything was sent (the
    // ports or the file), and a transfer that failed.
    QLRESULT FailBeforeTransfer(int32_t index, FailureReason reason);
    QLRESULT FailTransfer(int32_t index, QLRESULT result);
    // Posts the share of the file sent so far.
    void PostTransferProgress(uint64_t sent, uint64_t size);
    // Whether a transfer is handed over or running; and its end.
    bool IsTransferActive() const;
    void EndTransfer();

    mutable QL::Mutex m_lock;
    LFoundDevices<DeviceDefinitionEx> m_foundDevices{m_lock};
    QL::RCPtr<HandlerTable> m_handlerTable;
    QL::RCPtr<QL::LMidiCommInterface> m_midiManager;
    QL::TrafficLight m_replyLight;
    std::atomic<uint16_t> m_sliceSize{kSliceSize};
    std::atomic<uint16_t> m_interMessageDelay{kInterMessageDelayMs};
    DeviceDefinitionEx m_probedDevice;
    const uint32_t m_replyTimeoutMs;
    // Updates handed over by StartUpdate whose PerformUpdate has not ended:
    // the transfer uses the manager, which no probe may replace meanwhile.
    std::atomic<int32_t> m_transfers{0};
    // Bytes of the file the device has taken in the current transfer.
    std::atomic<uint32_t> m_bytesSent{0};
};
