#pragma once
// The updaters' application object: the framework application of both
// programs. It names the program and its main control, keeps the settings
// files, runs the update processor on the command line at start-up (the
// silent options end the program there), and lets the program close only
// while no update runs.
//
// Each program supplies its own name and run (ProgramParts.cpp of each).
#include "Engine/UpdateProcessor.h"
#include "UI/UpdateProcessorSource.h"
#include "UI/UpdateRun.h"

#include <ql/ApplicationBase.h>

#include <memory>

class LApplication : public QL::LApplicationBase<LApplication>, public IUpdateProcessorSource
{
public:

    LApplication(const QL::RCPtr<QL::LControlFactory>& factory, const QL::ConstRCPtr<QL::LStringTable>& frameworkTable,
                 const QL::WString& commandLine);

    // The program's name: the profile's section, the window class, the
    // single-instance lock. Built once (each program has its own).
    static const QL::WString& GetApplicationName();
    // A request from outside to end the program (a signal), from any thread.
    static void RequestEnd(int signal);

    QL::WString GetSettingsVersion() const { return QL::WString(u"1_0_0"); }
    QL::WString GetMainControlName() const override { return QL::WString(u"mainControl"); }
    // 0 "AppSettings.ini" in the shared data folder, 1 "UserSettings.ini" in
    // the user's; opened on first request; 0 for any other kind or when the
    // file cannot be opened.
    uint32_t GetSettingsFile(int32_t kind) override;
    int32_t GetRendererType() const override { return 1; }
    QLRESULT RunApplicationStartup() override;
    QLRESULT RunApplicationShutdown() override;
    bool CanExit() override;
    bool ProcessIdle(bool idle) override;
    // The main window's content is laid out at the window's size before the
    // loop starts: the window got its size before it had content.
    void BeforeRun() override;

    // The drop, split, rotate and magnifier cursors are the program's own;
    // it has none of them, so they give no cursor. Every other name is the
    // framework's.
    void* LoadCursor(const QL::WString& name) override;

    // The window's main control takes the processor from here.
    QL::RCPtr<LUpdateProcessor> GetUpdateProcessor() const override;

protected:
    ~LApplication() override;

private:
    // The program's run of the update processor (each program has its own).
    static std::unique_ptr<LUpdateRun> CreateRun();

    std::unique_ptr<LUpdateRun> m_run;
    uint32_t m_settings[2] = {0, 0};
    bool m_settingsTried[2] = {false, false};
    bool m_exitPosted = false;
    IUpdateProcessorSource* m_previousSource = nullptr;
};
