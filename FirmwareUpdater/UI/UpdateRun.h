#pragma once
// One run of the update processor on the command line, shared by both
// programs: with the window (Start at the application's start-up, then the
// window's idle work, then Finish), or without it (Run: the idle work here
// only drains the application's notification center so that the engine's
// reports reach the log on this thread, while an update started at once
// still runs). Its log (LUpdateLog) writes what the engine reports and ends
// with the run's summary.
#include "Engine/UpdateProcessor.h"
#include "UI/UpdateLog.h"

#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/StringT.h>

#include <cstdint>
#include <string>

class LUpdateRun
{
public:
    // The process's exit codes: a start-up failure, and every other end
    // (quiet ones included).
    static constexpr int kExitStartupFailed = -1;
    static constexpr int kExitNormal = 1;
    // How long one pass of the loop waits for a running update, as the
    // window's redraw timer would.
    static constexpr uint32_t kIdlePeriodMs = LUpdateProcessor::kIdlePeriodMs;

    // Makes the run's processor (null: the shared LUpdateProcessor).
    using ProcessorFactory = QL::RCPtr<LUpdateProcessor> (*)();

    // The program's name starts its log lines.
    explicit LUpdateRun(std::string programName = "Vornick", ProcessorFactory factory = nullptr);
    virtual ~LUpdateRun();
    LUpdateRun(const LUpdateRun&) = delete;
    LUpdateRun& operator=(const LUpdateRun&) = delete;

    // Runs the processor on the command line and follows an update it
    // started; the exit code.
    int Run(const QL::WString& commandLine);

    // The same run inside the windowed program's start-up: the processor's
    // result. A quiet result (the silent options) ends the run here, as Run
    // does; any other leaves the processor and the log running for the
    // window, until Finish. The engine's exceptions are logged and passed on.
    QLRESULT Start(const QL::WString& commandLine);
    // The end of a run that Start left open: an update still running is
    // aborted and waited for, and the log's summary written.
    void Finish();
    // The window's idle work for the run: the first time it sees a request
    // to end, a running update is aborted; true while the program is asked
    // to end.
    bool CheckEndRequest();

    // A result with which the application ends without an error report.
    static bool IsQuietExit(QLRESULT result);
    // The exit code after the processor's Initialize returned `result`.
    static int ExitCodeFor(QLRESULT result);

    // Delivers what the application center holds, as the idle processing
    // does (at most three passes).
    static void DrainNotifications();

    // A request from outside to end the program (a signal), from any thread:
    // an update not started yet is not started, a running one is aborted at
    // the next idle pass, and the program then ends in order. A request
    // stands until the run it reaches (one under way, else the next) ends.
    static void RequestEnd(int signal);

    // The processor of the run (null before Run; kept after it).
    QL::RCPtr<LUpdateProcessor> GetProcessor() const { return m_processor; }

protected:
    // After a run that followed its update itself (without the window,
    // or ended by the silent options), before its summary; nothing by
    // default. The window follows its own update: the end of a windowed run
    // goes straight to the summary.
    virtual void AfterRun() {}
    const std::string& GetProgramName() const { return m_programName; }
    // Whether the program is asked to end (the request logged the first time).
    bool IsEndRequested();

private:
    // Drains while an update started by the processor runs.
    void FollowRunningUpdate();
    // After a finished transfer, asks the device once whether it restarted
    // (as the window does when its update completes).
    void CheckUpdatedDevice();
    // The end of the program: an update still running is aborted, the
    // engine's job thread is stopped and waited for, and what it reported
    // reaches the log.
    void EndRunningUpdate();
    // The idle work while an update runs: the log, and an end request.
    void OnIdle();
    // Whether the program is asked to end; the first time it sees the
    // request, it logs it and answers true (later: true without a word).
    bool TakeEndRequest();
    void LogStart(const QL::WString& commandLine) const;
    void ReportStartupFailure(const std::string& why) const;
    // The start of every run: the processor with the program's hooks, the log.
    void Begin(const QL::WString& commandLine);
    // The end of every run, with its exit code; `followed`: the run
    // followed the update itself (AfterRun then runs).
    void End(int exitCode, bool followed);

    std::string m_programName;
    ProcessorFactory m_factory;
    QL::RCPtr<LUpdateProcessor> m_processor;
    QL::RCPtr<LUpdateLog> m_log;
    bool m_endSeen = false;
};
