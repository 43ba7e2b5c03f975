// What the mixer answers is outside input: any captured message is offered to
// the identity-reply test, and a reply gives up its version.
// fuzz-link: updater_midi_engine
#include "Engine/UpdateEngine.h"

#include <ql/ArrayBuffer.h>

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QL::ArrayBuffer<signed char> bytes;
    for (size_t i = 0; i < size; ++i)
        bytes.AddItem(static_cast<signed char>(data[i]));

    const bool reply = LUpdateEngine::IsIdentityReply(bytes);
    Check(reply == (size == 37 && data[0] == 0xF0 && data[1] == 0x7E && data[3] == 0x06 && data[4] == 0x02));

    LUpdateEngineInterface::FirmwareVersion version(-1, -1, -1, -1, u"kept");
    LUpdateEngine::ParseIdentityReply(bytes, version);
    if (size < 15) {
        // Too short to hold a version: nothing is read.
        Check(version.majorNumber == -1 && version.text == u"kept");
        return 0;
    }
    Check(version.majorNumber == static_cast<signed char>(data[11]));
    Check(version.minorNumber == static_cast<signed char>(data[12]));
    Check(version.buildNumber == static_cast<signed char>(data[13]));
    Check(version.revisionNumber == static_cast<signed char>(data[14]));
    Check(version.text == u"1.0" ||
          version.text == QL::WString::Format(u"%d.%d", version.majorNumber, version.minorNumber));
    return 0;
}
