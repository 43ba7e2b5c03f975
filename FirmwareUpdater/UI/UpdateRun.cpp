#include "UI/UpdateRun.h"

#include "UI/UpdateLog.h"

#include <ql/DebugOutput.h>
#include <ql/Exception.h>
#include <ql/NotificationCenterManager.h>
#include <ql/Version.h>

#include <atomic>
#include <exception>
#include <iostream>

namespace {

// Results that ask the application to end quietly: the quiet-exit request
// and its relatives.
constexpr uint32_t kQuietResults[] = {0x8000A020u, 0x8000A000u, 0x8000A001u, 0x8000A002u, 0x8000A003u, 0x8000A010u};

constexpr int kDrainPasses = 3;

// The signal of a request to end, 0 while there is none.
std::atomic<int> g_endRequest{0};

} // namespace

LUpdateRun::LUpdateRun(std::string programName, ProcessorFactory factory)
    : m_programName(std::move(programName)), m_factory(factory)
{
}

LUpdateRun::~LUpdateRun() = default;

void LUpdateRun::ReportStartupFailure(const std::string& why) const
{
    QL::LDebugOutput::Get().Narrow() << m_programName << ": start-up failed: " << why << std::endl;
    // Stands in for the start-up error message box, which needs the window.
    std::cerr << m_programName << ": the application encountered problems during startup and will now close (" << why
              << ")" << std::endl;
}

bool LUpdateRun::IsQuietExit(QLRESULT result)
{
    for (const uint32_t quiet : kQuietResults) {
        if (static_cast<uint32_t>(result) == quiet)
            return true;
    }
    return false;
}

int LUpdateRun::ExitCodeFor(QLRESULT result)
{
    return QL::Succeeded(result) || IsQuietExit(result) ? kExitNormal : kExitStartupFailed;
}

void LUpdateRun::DrainNotifications()
{
    const QL::RCPtr<QL::LNotificationCenterManager> manager = QL::LNotificationCenterManager::GetInstance();
    for (int pass = 0; pass < kDrainPasses; ++pass) {
        if (!manager->ProcessNotifications(pass == 0))
            break;
    }
}

void LUpdateRun::LogStart(const QL::WString& commandLine) const
{
    std::string program = m_programName;
    try {
        const QL::Version version;
        program = QL::ToUTF8String(version.GetProductName()) + " " + QL::ToUTF8String(version.GetProductVersion()) + " (" +
                  QL::ToUTF8String(version.GetCompanyName()) + ")";
    } catch (const std::exception&) {
        // A build without its version record; the name will do.
    }
    QL::LDebugOutput::Get().Narrow() << m_programName << ": " << program << " started, command line \"" << QL::ToUTF8String(commandLine)
                                     << "\"" << std::endl;
}

void LUpdateRun::RequestEnd(int signal)
{
    g_endRequest.store(signal);
}

bool LUpdateRun::TakeEndRequest()
{
    const int signal = g_endRequest.load();
    if (signal == 0 || m_endSeen)
        return false;
    m_endSeen = true;
    QL::LDebugOutput::Get().Narrow() << m_programName << ": asked to end (signal " << signal << ")" << std::endl;
    return true;
}

bool LUpdateRun::IsEndRequested()
{
    TakeEndRequest();
    return m_endSeen;
}

void LUpdateRun::OnIdle()
{
    DrainNotifications();
    CheckEndRequest();
}

void LUpdateRun::FollowRunningUpdate()
{
    const QL::RCPtr<LUpdateEngineInterface> engine = m_processor->GetEngine();
    if (!engine)
        return;
    while (QL::Failed(engine->WaitForUpdate(kIdlePeriodMs)))
        OnIdle();
}

void LUpdateRun::CheckUpdatedDevice()
{
    const QL::RCPtr<LUpdateEngineInterface> engine = m_processor->GetEngine();
    if (!engine || engine->GetUpdateState(false) != LUpdateEngineInterface::Finished ||
        engine->GetDeviceState() != LUpdateEngineInterface::Updating)
        return;
    QL::LDebugOutput::Get().Narrow() << m_programName << ": update sent; asking the device whether it restarted" << std::endl;
    engine->RefreshSelectedDeviceState();
    DrainNotifications();
}

void LUpdateRun::EndRunningUpdate()
{
    const QL::RCPtr<LUpdateEngineInterface> engine = m_processor ? m_processor->GetEngine() : nullptr;
    if (!engine)
        return;
    // Never leave the device with part of a stream: the transfer stops after
    // its current slice.
    if (QL::Succeeded(engine->AbortUpdate()))
        QL::LDebugOutput::Get().Narrow() << m_programName << ": the program ends while the update runs: aborting it"
                                         << std::endl;
    engine->StopJobThread();
    DrainNotifications();
}

void LUpdateRun::Begin(const QL::WString& commandLine)
{
    LogStart(commandLine);
    m_processor = m_factory != nullptr ? m_factory() : QL::RCPtr<LUpdateProcessor>(new LUpdateProcessor());
    // A silent run waits inside the processor; the log follows it meanwhile.
    m_processor->SetIdleDuringWait([this] { OnIdle(); });
    // A request that comes before the transfer keeps it from starting.
    m_processor->SetEndRequested([this] { return IsEndRequested(); });
    m_log = LUpdateLog::Create(m_processor, m_programName);
}

void LUpdateRun::End(int exitCode, bool followed)
{
    EndRunningUpdate();
    if (exitCode == kExitNormal) {
        if (followed)
            AfterRun();
        DrainNotifications();
        m_log->LogSummary();
    }
    m_log->Detach();
    m_log = nullptr;
    // The request was this run's; the next run starts without one.
    g_endRequest.store(0);
    m_endSeen = false;
}

int LUpdateRun::Run(const QL::WString& commandLine)
{
    Begin(commandLine);
    int exitCode = kExitNormal;
    try {
        const QLRESULT result = m_processor->Initialize(commandLine);
        exitCode = ExitCodeFor(result);
        if (exitCode == kExitStartupFailed) {
            ReportStartupFailure(QL::ResultToString(result));
        } else {
            if (result == S_OK)
                FollowRunningUpdate();  // the window would open now and show the update
            DrainNotifications();
            CheckUpdatedDevice();
            if (IsQuietExit(result))
                QL::LDebugOutput::Get().Narrow() << m_programName << ": ending quietly, as the command line asks" << std::endl;
        }
    } catch (const std::exception& error) {
        ReportStartupFailure(error.what());
        exitCode = kExitStartupFailed;
    }
    End(exitCode, true);
    // The processor (with its engine, whose job thread has ended) stays for
    // whoever ran the updater to inspect, and goes with it.
    // As the application does on its way out.
    QL::LNotificationCenterManager::ReleaseInstance();
    return exitCode;
}

QLRESULT LUpdateRun::Start(const QL::WString& commandLine)
{
    Begin(commandLine);
    QLRESULT result = S_OK;
    try {
        result = m_processor->Initialize(commandLine);
    } catch (const std::exception& error) {
        QL::LDebugOutput::Get().Narrow() << m_programName << ": start-up failed: " << error.what() << std::endl;
        End(kExitStartupFailed, false);
        throw;
    }
    DrainNotifications();
    if (IsQuietExit(result)) {
        CheckUpdatedDevice();
        QL::LDebugOutput::Get().Narrow() << m_programName << ": ending quietly, as the command line asks" << std::endl;
        End(kExitNormal, true);
    }
    return result;
}

void LUpdateRun::Finish()
{
    // The window has followed the update and waited for the device: the
    // program ends at once.
    if (m_log)
        End(kExitNormal, false);
}

bool LUpdateRun::CheckEndRequest()
{
    if (TakeEndRequest()) {
        const QL::RCPtr<LUpdateEngineInterface> engine = m_processor ? m_processor->GetEngine() : nullptr;
        if (engine && QL::Succeeded(engine->AbortUpdate()))
            QL::LDebugOutput::Get().Narrow() << m_programName << ": aborting the update" << std::endl;
    }
    return m_endSeen;
}
