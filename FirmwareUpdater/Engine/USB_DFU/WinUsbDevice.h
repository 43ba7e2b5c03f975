#pragma once
// The open DFU device: the USB device of the update-mode identity, claimed
// through the usb service, and the DFU class requests on interface 0. Each
// request gives 0, or -70 when it failed (the device stalled, timed out,
// vanished, or moved fewer bytes than asked); the last error keeps the usb
// service's code, or -50 for a request made on a closed connection.
//
// Used by the engine's job thread only.
#include <platform/usb/UsbApi.h>

#include <ql/StringT.h>

#include <cstdint>
#include <memory>

class WinUsbDevice
{
public:
    static constexpr int32_t kTransferFailed = -70;
    static constexpr int32_t kNotOpen = -50;
    static constexpr uint32_t kTransferTimeoutMs = 5000;
    // The longest wait a device's poll time-out can ask for: its 24 bits
    // would allow hours.
    static constexpr uint32_t kMaxPollWaitMs = 10000;

    WinUsbDevice() = default;
    ~WinUsbDevice();
    WinUsbDevice(const WinUsbDevice&) = delete;
    WinUsbDevice& operator=(const WinUsbDevice&) = delete;

    // 1 opened, 0 failed (closed afterwards, the error kept).
    int32_t Open(const QL::WString& devicePath);
    void Close();
    bool IsOpen() const { return m_connection != nullptr; }
    int32_t GetLastError() const { return m_lastError; }

    int32_t DfuDownload(const uint8_t* data, uint16_t count, uint16_t block);
    // The status reply: bStatus, the wait its poll time-out asks for, and
    // bState. A failed request leaves 0xFF in both, as an unfilled reply.
    int32_t DfuGetStatus(uint8_t& status, uint32_t& waitMs, uint8_t& state);
    int32_t DfuClearStatus();
    int32_t DfuAbort();
    // The maker's request that makes the device leave update mode.
    int32_t SendResetRequest();

    // The wait for a poll time-out: 1.2 times it, rounded, at most kMaxPollWaitMs.
    static uint32_t PollWait(uint32_t pollTimeoutMs);

private:
    int32_t Control(uint8_t requestType, uint8_t request, uint16_t value, uint8_t* data, uint16_t length);

    std::unique_ptr<platform::usb::UsbConnection> m_connection;
    int32_t m_lastError = 0;
};
