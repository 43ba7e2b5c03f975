#pragma once
// Turns the updater's command line into actions on the update engine. The
// application creates one processor at start-up and initialises it with the
// command line: the processor creates the engine, names the device to look
// for and the firmware file, scans, and, when the command line asks for it,
// starts the update at once or asks the application to quit quietly. The
// window reaches the engine through the processor and runs the whole set-up
// again from its restart button.
#include "Engine/UpdateEngineInterface.h"

#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>
#include <functional>

class LUpdateProcessor : public virtual QL::LRefCountedObject
{
public:
    LUpdateProcessor();

    // 0, QL::QLRESULT_QUIT_QUIETLY (end without showing the window), or the
    // engine's own result when it finds its device cannot be updated. Throws
    // a Failed Result exception when the engine cannot be initialised.
    QLRESULT Initialize(const QL::WString& commandLine);
    // Initialize again with the stored command line (a new engine).
    QLRESULT Reinitialize();

    // Null before Initialize.
    QL::RCPtr<LUpdateEngineInterface> GetEngine() const { return m_engine; }

    bool GetAlwaysUpdate() const { return m_alwaysUpdate; }
    // 1 (nothing changed) when the flag has that value already, else 0.
    QLRESULT SetAlwaysUpdate(bool alwaysUpdate);

    // Looks for the option (a dash and an upper-case name; a value option
    // ends in "=") without regard to case. Only the first occurrence counts.
    // A switch must stand alone; a value runs to the next blank, or is the
    // text between double quotes (a path with blanks), taken without them.
    // true when found with a value or as a switch.
    static bool ParseCommandLineOption(const QL::WString& commandLine, const QL::WString& option,
                                       QL::WString& value);

    // What a silent run does while it waits for its update: called every
    // kIdlePeriodMs of the wait on the waiting thread (a program without a
    // window drains its notifications here, so that the progress is seen as
    // it happens). None by default: the wait is one plain wait.
    static constexpr uint32_t kIdlePeriodMs = 33;
    // It is also called once before an update is started, so that what the
    // scan reported reaches the program before the transfer begins.
    void SetIdleDuringWait(std::function<void()> idle) { m_idleDuringWait = std::move(idle); }

    // Whether the program is being asked to end (on the thread that
    // initialises). While it is, no update is started: a device must never
    // get part of a stream; and the engine's waits for a device's answer
    // give up. None by default: never.
    void SetEndRequested(std::function<bool()> endRequested) { m_endRequested = std::move(endRequested); }
    // Whether that request has come; the window's own waits ask it too.
    bool IsEndRequested() const { return m_endRequested && m_endRequested(); }

    // How long a silent run waits for its update: kSilentUpdateWaitMs unless
    // a test sets another (it applies to processors initialised afterwards).
    static constexpr uint32_t kSilentUpdateWaitMs = 600000;
    static void SetSilentUpdateWait(uint32_t milliseconds) noexcept;
    static uint32_t GetSilentUpdateWait() noexcept;

protected:
    ~LUpdateProcessor() override;

    // The supported device: the product's MIDI ports. The USB updater builds
    // its own from its options.
    virtual void BuildDeviceDefinitions();
    // The firmware file from the options, or the default file in the
    // program's folder.
    virtual void SetFirmwareFileFromOptions();
    // The shared body of SetFirmwareFileFromOptions, with the program's
    // default file name.
    void ApplyFirmwareFileOptions(const QL::WString& defaultImageName);

    bool HasOption(const char16_t* option) const;
    const QL::WString& GetCommandLine() const { return m_commandLine; }

private:
    // The silent run's wait, with the idle work between its slices.
    void WaitForSilentUpdate();
    // Brings the device into update mode when it needs it and starts the
    // update, unless the program is asked to end before the start.
    void StartUpdateUnlessEnding();

    std::function<void()> m_idleDuringWait;
    std::function<bool()> m_endRequested;
    QL::WString m_commandLine;
    QL::RCPtr<LUpdateEngineInterface> m_engine;
    bool m_alwaysUpdate = false;
};
