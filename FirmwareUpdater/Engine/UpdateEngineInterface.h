#pragma once
// The one abstract update engine both updaters are written against. It keeps
// what is the same whatever the transport: the supported devices, which found
// device is selected, the device, file and update states, the firmware file
// and its version, the job thread that runs an update, and the notifications
// that tell the window about every change. A concrete engine supplies how
// devices are found, probed, switched into update mode and written to.
//
// Every operation is called on the UI thread, except DoWork and PerformUpdate,
// which run on the engine's job thread. State changes are posted to the
// application's notification center, so the window sees them at idle.
#include <ql/Array.h>
#include <ql/Event.h>
#include <ql/Mutex.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RetriggerableThreader.h>
#include <ql/StringT.h>
#include <ql/ThreadWorker.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <functional>

class LUpdateEngineInterface : public QL::LThreadWorker
{
public:
    // The numbers are the contract with the window and with both engines.
    enum DeviceState : int32_t {
        NoDeviceDefined = 0,               // no supported-device list yet
        NoDeviceFound = 1,                 // a list is set, nothing found (yet)
        Scanning = 2,                      // nothing sets it; every guard treats it as busy
        DevicesAvailableNoneSelected = 3,  // devices found, none selected
        CannotBeUpdated = 4,               // the selected device's failure reason says why
        NotInUpdateMode = 5,               // the selected device runs its normal firmware
        TransitioningToUpdateMode = 6,     // asked to enter update mode, not there yet
        InUpdateMode = 7,                  // can be written
        Updating = 8,                      // an update was started and is not resolved
    };

    enum FirmwareFileState : int32_t {
        NoFileDefined = 0,
        FileInvalid = 1,              // empty path, or no such file
        FileFoundVersionUnknown = 2,
        FileFoundVersionKnown = 3,
    };

    enum UpdateState : int32_t {
        Idle = 0,
        InProgress = 1,
        Failed = 2,
        Aborted = 3,
        Finished = 4,
    };

    enum FailureReason : int32_t {
        NoReason = 0,
        DriverTooOld = 1,
        SystemFailure = 2,
        FileAccessFailure = 3,
        DeviceAccessFailure = 4,
    };

    // What the job thread is asked to do.
    enum ThreadWorkerTask : int32_t {
        TaskPerformUpdate = 1,
    };

    // One supported device. Only the USB updater fills the ids; the MIDI
    // updater names the ports.
    struct DeviceDefinition
    {
        int32_t normalModeVendorId = 0;
        int32_t normalModeProductId = 0;
        int32_t updateModeVendorId = 0;
        int32_t updateModeProductId = 0;
        QL::WString normalModeCapturePortName;
        QL::WString updateModeCapturePortName;
        QL::WString normalModeRenderPortName;
        QL::WString updateModeRenderPortName;
        QL::WString extraName;  // carried along; no engine reads it
    };

    // A firmware version. The numbers compare as unsigned values; the text is
    // what the window shows.
    struct FirmwareVersion
    {
        int32_t majorNumber = 0;
        int32_t minorNumber = 0;
        int32_t buildNumber = 0;
        int32_t revisionNumber = 0;
        QL::WString text;

        FirmwareVersion() = default;
        FirmwareVersion(int32_t majorValue, int32_t minorValue, int32_t buildValue, int32_t revisionValue,
                        const QL::WString& versionText)
            : majorNumber(majorValue), minorNumber(minorValue), buildNumber(buildValue),
              revisionNumber(revisionValue), text(versionText)
        {
        }

        // Negative, 0 or positive as a is lower, equal or higher, comparing
        // major, minor, build and (when asked) revision as unsigned values.
        static int Compare(const FirmwareVersion& a, const FirmwareVersion& b, bool withRevision);
    };

    // The program's concrete engine. Each program (and each test) defines it.
    static QL::RCPtr<LUpdateEngineInterface> Create();

    // Task 1 runs PerformUpdate and posts its completion; anything else is
    // refused with E_FAIL and posts nothing.
    QLRESULT DoWork(QL::RCPtr<QL::LRefCountedObject>& params) override;

    // Engines set themselves up here; the base does nothing.
    virtual QLRESULT Initialize(const QL::WString& commandLine);

    virtual DeviceState GetDeviceState() const;
    // E_FAIL while busy (states 2, 6, 8); else stores a copy, clears the
    // selection and sets state 1.
    virtual QLRESULT SetDeviceDefinitions(const QL::IArray<DeviceDefinition>& definitions);
    // E_FAIL while busy; else enumerates and selects a single device found.
    // Returns what the enumeration returned.
    virtual QLRESULT ScanForDevices();
    // Empties `out` and appends every found device's definition, in order.
    virtual QLRESULT GetFoundDevices(QL::IArray<DeviceDefinition>& out) = 0;
    virtual QLRESULT SelectDevice(int32_t index);
    virtual int32_t GetSelectedDeviceIndex() const;
    // Only in state 4: the selected device's reason. Otherwise reason 0, E_FAIL.
    virtual QLRESULT GetSelectedDeviceErrorReason(FailureReason& reason);
    // "N/A" and E_FAIL unless a device is selected and its version readable.
    virtual QLRESULT GetDeviceFirmwareVersionString(QL::WString& text);
    // Probes the selected device again and sets the device state from it.
    virtual QLRESULT RefreshSelectedDeviceState() = 0;
    // How the device reaches update mode: 0 when the window need not wait for
    // the change, 4 when it polls RefreshSelectedDeviceState.
    virtual int32_t GetUpdateModeEntryKind();
    virtual QLRESULT EnterUpdateMode() = 0;
    // Whether the selected device's version is older than the file's
    // (major, minor, build).
    virtual bool IsUpdateNeeded();
    // Hands the update to the job thread; needs file state 2 or more and
    // device state 7. Returns before the transfer begins.
    virtual QLRESULT StartUpdate();
    // Waits (at most `milliseconds`, INFINITE for no limit) until an update
    // started or running has ended: S_OK, or E_FAIL on a time-out.
    virtual QLRESULT WaitForUpdate(uint32_t milliseconds);
    // Stops the job thread and waits for it (at most its 60000 ms): the end
    // of the program. Abort a running update first, or it runs to its end
    // within that time. No update can be started afterwards.
    void StopJobThread() { m_jobThread.Stop(); }
    // Asks a running update to stop. The shared body (E_FAIL unless updating,
    // then sets the abort flag) is defined for engines that want it.
    virtual QLRESULT AbortUpdate() = 0;
    // With resetFinished, a failed, aborted or finished state reads as 0
    // afterwards; the value returned is the one before.
    virtual UpdateState GetUpdateState(bool resetFinished);
    virtual FirmwareFileState GetFirmwareFileState() const;
    // Stores path and version; file state 3 and S_OK for an existing file,
    // else file state 1 and E_FAIL.
    virtual QLRESULT SetFirmwareFile(const QL::WString& path, const FirmwareVersion& version);
    // Stores the path; an existing file gets the program's fixed version.
    virtual QLRESULT SetFirmwareFilePath(const QL::WString& path);
    // Stores the version; a file whose version was unknown becomes known.
    virtual void SetFirmwareVersion(const FirmwareVersion& version);
    virtual QLRESULT GetFirmwareFilePath(QL::WString& path);
    virtual QLRESULT GetFirmwareVersionString(QL::WString& text);
    virtual QLRESULT GetFirmwareVersion(FirmwareVersion& version);
    // Takes the version from a file name holding "_V<major>_<minor><build>".
    // The version a firmware file's name carries ("..._V1_23..." is 1.2.3):
    // false, and version untouched, when the name carries none.
    static bool ParseVersionFromFileName(const QL::WString& path, FirmwareVersion& version);
    virtual bool ParseFirmwareVersionFromFileName();

    virtual void PostUpdateProgress(int32_t phase, double progress, bool estimateAutomatically,
                                    int32_t secondsRemaining, bool lastFlag);
    virtual void PostDeviceStateChange(int32_t newState, int32_t oldState);
    virtual void PostFirmwareFileStateChange(int32_t newState, int32_t oldState);
    virtual void PostFoundDeviceListChange();
    virtual void PostUpdateCompleted(bool success);

    // A line of the engine's own debug log about an update's road, kept in
    // order with its notifications: while they are posted it is posted with
    // them (the run's log writes it as it drains them), else written at once.
    void Report(const std::string& line);

    // Store the state and post the change; an equal state does nothing.
    virtual void SetDeviceState(DeviceState state);
    virtual void SetFirmwareFileState(FirmwareFileState state);

    // The concrete engine's device access.
    virtual QLRESULT EnumerateDevices() = 0;
    virtual uint32_t GetFoundDeviceCount() = 0;
    virtual bool IsDeviceInUpdateMode(int32_t index) = 0;
    virtual QLRESULT GetDeviceErrorReason(int32_t index, FailureReason& reason) = 0;
    virtual QLRESULT GetDeviceFirmwareVersion(int32_t index, FirmwareVersion& version) = 0;
    // Runs on the job thread and does the transfer.
    virtual QLRESULT PerformUpdate() = 0;

    // The switch that lets the engine post its device-state changes and its
    // completion (on when made). Progress, file-state and found-list
    // notifications go out whatever it says.
    void SetPostingEnabled(bool enabled) { m_postingEnabled.store(enabled); }
    bool IsPostingEnabled() const { return m_postingEnabled.load(); }

    // Whether a wait of the engine before any transfer (a device's answer)
    // should give up because the program is asked to end: asked between
    // slices of the wait, on the waiting (UI) thread. None by default: such
    // waits run to their time-out.
    void SetWaitCancelled(std::function<bool()> cancelled) { m_waitCancelled = std::move(cancelled); }

protected:
    LUpdateEngineInterface();
    ~LUpdateEngineInterface() override;

    // The version an existing firmware file gets from SetFirmwareFilePath:
    // the MIDI updater's file version; the USB engine gives its own.
    virtual FirmwareVersion GetFixedFirmwareVersion() const;

    // The comparison behind IsUpdateNeeded, with or without the revision.
    bool IsFileVersionNewer(bool withRevision);

    // For the concrete engine's enumeration and transfer.
    const QL::Array<DeviceDefinition>& GetDeviceDefinitions() const { return m_deviceDefinitions; }
    void SetUpdateState(UpdateState state) { m_updateState.store(state); }
    bool IsAbortRequested() const { return m_abort.load(); }
    bool HasWaitCancellation() const { return static_cast<bool>(m_waitCancelled); }
    bool IsWaitCancelled() const { return m_waitCancelled && m_waitCancelled(); }

private:
    // `switched`: only while the posting switch is on.
    void Post(const char16_t* id, const QL::RCPtr<QL::LRefCountedObject>& data, bool switched);
    static bool IsBusyState(DeviceState state);

    QL::RetriggerableThreader m_jobThread;
    QL::ConstRCPtr<QL::LEvent> m_doneEvent;
    std::atomic<DeviceState> m_deviceState{NoDeviceDefined};
    QL::Array<DeviceDefinition> m_deviceDefinitions;
    std::atomic<int32_t> m_selectedIndex{-1};
    std::atomic<UpdateState> m_updateState{Idle};
    std::atomic<bool> m_abort{false};
    std::atomic<FirmwareFileState> m_fileState{NoFileDefined};
    std::function<bool()> m_waitCancelled;
    // The path and version are read by the job thread during an update.
    mutable QL::Mutex m_fileLock;
    QL::WString m_firmwareFilePath;
    FirmwareVersion m_firmwareVersion;

    // Updates handed to the job thread whose DoWork has not returned yet; a
    // wait must cover them even before the update state turns to 1.
    std::atomic<int32_t> m_pendingUpdates{0};
    std::atomic<bool> m_postingEnabled{true};
    // Held from a state change to its notification, so that changes made on
    // two threads are posted in the order they were made.
    QL::Mutex m_stateChangeLock;
};
