#include "Engine/USB_DFU/WinUsbDevice.h"

#include <algorithm>
#include <vector>

WinUsbDevice::~WinUsbDevice()
{
    Close();
}

int32_t WinUsbDevice::Open(const QL::WString& devicePath)
{
    Close();
    int error = 0;
    m_connection = platform::usb::CurrentUsbApi()->Open(QL::ToUTF8String(devicePath), error);
    if (!m_connection) {
        m_lastError = error;
        return 0;
    }
    return 1;
}

void WinUsbDevice::Close()
{
    m_connection.reset();
}

uint32_t WinUsbDevice::PollWait(uint32_t pollTimeoutMs)
{
    const uint64_t wait = (static_cast<uint64_t>(pollTimeoutMs) * 12 + 5) / 10;
    return static_cast<uint32_t>(std::min<uint64_t>(wait, kMaxPollWaitMs));
}

int32_t WinUsbDevice::Control(uint8_t requestType, uint8_t request, uint16_t value, uint8_t* data, uint16_t length)
{
    if (!m_connection) {
        m_lastError = kNotOpen;
        return kTransferFailed;
    }
    platform::usb::SetupPacket setup;
    setup.requestType = requestType;
    setup.request = request;
    setup.value = value;
    setup.index = 0;
    setup.length = length;
    const int moved = m_connection->ControlTransfer(setup, data, kTransferTimeoutMs);
    if (moved < 0) {
        m_lastError = moved;
        return kTransferFailed;
    }
    // A reply or a download cut short is a failure, not a smaller success.
    if (moved != length) {
        m_lastError = platform::usb::kErrorIo;
        return kTransferFailed;
    }
    return 0;
}

int32_t WinUsbDevice::DfuDownload(const uint8_t* data, uint16_t count, uint16_t block)
{
    if (count > 0 && data == nullptr) {
        m_lastError = platform::usb::kErrorInvalidParam;
        return kTransferFailed;
    }
    // The transfer wants a writable buffer; the block stays the caller's.
    std::vector<uint8_t> buffer(data, data + count);
    return Control(0x21, 0x01, block, count > 0 ? buffer.data() : nullptr, count);
}

int32_t WinUsbDevice::DfuGetStatus(uint8_t& status, uint32_t& waitMs, uint8_t& state)
{
    uint8_t reply[6];
    std::fill(reply, reply + sizeof reply, 0xFF);
    const int32_t result = Control(0xA1, 0x03, 0, reply, sizeof reply);
    if (result != 0)
        std::fill(reply, reply + sizeof reply, 0xFF);
    status = reply[0];
    state = reply[4];
    const uint32_t poll = static_cast<uint32_t>(reply[1]) | static_cast<uint32_t>(reply[2]) << 8 |
                          static_cast<uint32_t>(reply[3]) << 16;
    waitMs = result == 0 ? PollWait(poll) : 0;
    return result;
}

int32_t WinUsbDevice::DfuClearStatus()
{
    return Control(0x21, 0x04, 0, nullptr, 0);
}

int32_t WinUsbDevice::DfuAbort()
{
    return Control(0x21, 0x06, 0, nullptr, 0);
}

int32_t WinUsbDevice::SendResetRequest()
{
    return Control(0x21, 0xF3, 0, nullptr, 0);
}
