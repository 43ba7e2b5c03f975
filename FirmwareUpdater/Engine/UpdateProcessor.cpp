#include "Engine/UpdateProcessor.h"

#include "Engine/ProgramFolder.h"

#include <ql/DebugOutput.h>
#include <ql/Exception.h>

#include <algorithm>
#include <atomic>
#include <chrono>

using QL::WString;

namespace {

const char16_t kAlwaysUpdate[] = u"-ALWAYS_UPDATE";
const char16_t kSilentIfUpdateNotNeeded[] = u"-SILENT_IF_UPDATE_NOT_NEEDED";
const char16_t kSilent[] = u"-SILENT";
const char16_t kStartUpdateAutomatically[] = u"-START_UPDATE_AUTOMATICALLY";
const char16_t kAbsoluteFirmwareFilePath[] = u"-ABSOLUTE_FIRMWARE_FILE_PATH=";
const char16_t kFirmwareImageName[] = u"-FIRMWARE_IMAGE_NAME=";

const char16_t kDefaultFirmwareImageName[] = u"KQ27DSP_FULL.syx";
const char16_t kProductName[] = u"Valtro DJ T4500 Crest";

std::atomic<uint32_t> g_silentUpdateWaitMs{LUpdateProcessor::kSilentUpdateWaitMs};

// The throw site's line, as the exception text has always read.
constexpr int kEngineInitializeFailedLine = 119;

} // namespace

LUpdateProcessor::LUpdateProcessor() = default;

LUpdateProcessor::~LUpdateProcessor() = default;

bool LUpdateProcessor::ParseCommandLineOption(const WString& commandLine, const WString& option, WString& value)
{
    value.Clear();
    if (option.GetLength() <= 1 || option.GetAt(0) != u'-')
        return false;
    // Options are written in upper case; upper-casing keeps every index.
    const int32_t found = commandLine.ToUpper().Find(option);
    if (found < 0)
        return false;
    const int32_t length = commandLine.GetLength();
    const int32_t at = found + option.GetLength();
    const char16_t next = at < length ? commandLine.GetAt(at) : u'\0';

    if (option.GetAt(option.GetLength() - 1) != u'=')
        return at == length || next == u' ';  // a switch, not the start of a longer word

    if (next == u' ')
        return false;  // no value
    if (next == u'"') {
        // Without its quotes: a quoted value is how a path with blanks is given.
        const int32_t close = commandLine.Find(u'"', at + 1);
        value = close < 0 ? commandLine.Mid(at + 1) : commandLine.Mid(at + 1, close - at - 1);
        return true;
    }
    const int32_t blank = commandLine.Find(u' ', at);
    value = blank < 0 ? commandLine.Mid(at) : commandLine.Mid(at, blank - at);
    return true;
}

bool LUpdateProcessor::HasOption(const char16_t* option) const
{
    WString value;
    return ParseCommandLineOption(m_commandLine, option, value);
}

QLRESULT LUpdateProcessor::SetAlwaysUpdate(bool alwaysUpdate)
{
    if (m_alwaysUpdate == alwaysUpdate)
        return S_FALSE;
    m_alwaysUpdate = alwaysUpdate;
    return S_OK;
}

QLRESULT LUpdateProcessor::Reinitialize()
{
    // A copy: Initialize must not read the text it may replace.
    const WString commandLine = m_commandLine;
    return Initialize(commandLine);
}

QLRESULT LUpdateProcessor::Initialize(const WString& commandLine)
{
    // The first command line is kept for every re-initialisation, and the
    // menu's later changes to the flag survive them.
    if (m_commandLine.IsEmpty()) {
        m_commandLine = commandLine;
        if (HasOption(kAlwaysUpdate))
            m_alwaysUpdate = true;
    }

    m_engine = LUpdateEngineInterface::Create();
    m_engine->SetWaitCancelled(m_endRequested);
    const QLRESULT result = m_engine->Initialize(commandLine);
    if (QL::Failed(result)) {
        QL::ThrowException(QL::ExceptionKind::FailedResult, QL::ResultToString(result), "LUpdateProcessor::Initialize",
                           __FILE__, kEngineInitializeFailedLine);
    }
    if (m_engine->GetDeviceState() == LUpdateEngineInterface::CannotBeUpdated)
        return result;

    SetFirmwareFileFromOptions();
    if (m_engine->GetDeviceState() == LUpdateEngineInterface::NoDeviceDefined)
        BuildDeviceDefinitions();
    if (m_engine->GetDeviceState() == LUpdateEngineInterface::NoDeviceFound)
        m_engine->ScanForDevices();

    if (m_engine->GetDeviceState() > LUpdateEngineInterface::CannotBeUpdated &&
        m_engine->GetFirmwareFileState() == LUpdateEngineInterface::FileFoundVersionKnown) {
        const bool wanted = m_engine->IsUpdateNeeded() || m_alwaysUpdate;
        if (!wanted && HasOption(kSilentIfUpdateNotNeeded))
            return QL::QLRESULT_QUIT_QUIETLY;
        const bool silent = HasOption(kSilent);
        const bool automatic = HasOption(kStartUpdateAutomatically);
        if (wanted && (silent || automatic))
            StartUpdateUnlessEnding();
        if (silent) {
            WaitForSilentUpdate();
            return QL::QLRESULT_QUIT_QUIETLY;
        }
    }
    return S_OK;
}

void LUpdateProcessor::StartUpdateUnlessEnding()
{
    // What the scan and the file reported comes first, then the transfer.
    if (m_idleDuringWait)
        m_idleDuringWait();
    const auto notStarted = [] {
        QL::LDebugOutput::Get().Narrow() << "LUpdateProcessor: the program is asked to end: the update is not started"
                                         << std::endl;
    };
    if (IsEndRequested()) {
        notStarted();
        return;
    }
    if (m_engine->GetDeviceState() == LUpdateEngineInterface::NotInUpdateMode) {
        m_engine->EnterUpdateMode();
        if (m_engine->GetDeviceState() != LUpdateEngineInterface::InUpdateMode)
            return;
        if (IsEndRequested()) {
            notStarted();
            return;
        }
    }
    m_engine->StartUpdate();  // refused unless the device is in update mode
}

void LUpdateProcessor::SetSilentUpdateWait(uint32_t milliseconds) noexcept
{
    g_silentUpdateWaitMs.store(milliseconds);
}

uint32_t LUpdateProcessor::GetSilentUpdateWait() noexcept
{
    return g_silentUpdateWaitMs.load();
}

void LUpdateProcessor::WaitForSilentUpdate()
{
    const uint32_t total = GetSilentUpdateWait();
    if (!m_idleDuringWait) {
        m_engine->WaitForUpdate(total);
        return;
    }
    // The same wait in slices, with the idle work between them.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(total);
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const uint32_t slice = static_cast<uint32_t>(std::clamp<long long>(left, 0, kIdlePeriodMs));
        if (QL::Succeeded(m_engine->WaitForUpdate(slice)) || left <= 0)
            return;
        m_idleDuringWait();
    }
}

void LUpdateProcessor::SetFirmwareFileFromOptions()
{
    ApplyFirmwareFileOptions(kDefaultFirmwareImageName);
}

void LUpdateProcessor::ApplyFirmwareFileOptions(const WString& defaultImageName)
{
    WString path;
    if (!ParseCommandLineOption(m_commandLine, kAbsoluteFirmwareFilePath, path)) {
        WString folder;
        GetProgramFolder(folder, 0);  // without a folder the file is not found, and the window says so
        WString name;
        if (!ParseCommandLineOption(m_commandLine, kFirmwareImageName, name))
            name = defaultImageName;
        path = folder + WString(u"/") + name;
    }
    if (!path.IsEmpty())
        m_engine->SetFirmwareFilePath(path);  // a missing file shows as file state 1
}

void LUpdateProcessor::BuildDeviceDefinitions()
{
    LUpdateEngineInterface::DeviceDefinition definition;
    definition.normalModeCapturePortName = kProductName;
    definition.updateModeCapturePortName = kProductName;
    definition.normalModeRenderPortName = kProductName;
    definition.updateModeRenderPortName = kProductName;
    QL::Array<LUpdateEngineInterface::DeviceDefinition> definitions;
    definitions.AddItem(definition);
    m_engine->SetDeviceDefinitions(definitions);
}
