#pragma once
// The MIDI port manager as the update engine sees it: it opens input
// (capture) and output (render) ports by part of their device name, sends
// messages, and, as a notification distributor, hands every message captured
// on its input ports to the clients registered for "NID_MIDI_DATA_CAPTURED"
// (parameter: LMidiCaptureNotificationData), on its own pool thread.
//
// A port stays open exactly as long as somebody outside the manager holds it;
// opening a name that an open port serves returns that port again.
#include <ql/Array.h>
#include <ql/NotificationDistributor.h>
#include <ql/NotificationIds.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

class LMidiCapturePort;
class LMidiRenderPort;

class LMidiCommInterface : public LNotificationDistributor
{
public:
    // A new LMidiComm on the process's MIDI backend, held by the only reference.
    static RCPtr<LMidiCommInterface> Create();

    // S_OK with `out` holding an open, started input port whose device name
    // contains `name` (case-insensitive); else E_FAIL with `out` empty.
    virtual QLRESULT OpenCapturePort(const WString& name, RCPtr<LMidiCapturePort>& out) = 0;
    // S_OK with `out` holding an open output port; else E_FAIL, `out` empty.
    virtual QLRESULT OpenRenderPort(const WString& name, RCPtr<LMidiRenderPort>& out) = 0;
    // Sends one message: the byte count (0 or more) when the device took it
    // all, a negative result otherwise (E_INVALIDARG without a port or bytes).
    // Callers test only the sign.
    virtual int32_t Send(const RCPtr<LMidiRenderPort>& port, const IArray<signed char>& bytes) = 0;

protected:
    ~LMidiCommInterface() override = default;
};

} // namespace QL
