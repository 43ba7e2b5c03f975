#pragma once
// The devices an engine found, kept under the engine's own lock (which also
// guards the engine's other shared state, so that a caller may hold it
// across several calls; the lock is recursive). Records are copied in and
// out, never handed out by reference: a refresh on another thread may
// rebuild the list at any time, and an index that no longer exists is simply
// not found.
//
// Record is the engine's own device record: it has at least `definition`,
// `version`, `inUpdateMode` and `failureReason`.
#include "Engine/UpdateEngineInterface.h"

#include <ql/Array.h>
#include <ql/Mutex.h>

#include <cstdint>

template <class Record>
class LFoundDevices
{
public:
    using DeviceDefinition = LUpdateEngineInterface::DeviceDefinition;
    using FailureReason = LUpdateEngineInterface::FailureReason;
    using FirmwareVersion = LUpdateEngineInterface::FirmwareVersion;

    explicit LFoundDevices(QL::Mutex& lock) : m_lock(lock) {}
    LFoundDevices(const LFoundDevices&) = delete;
    LFoundDevices& operator=(const LFoundDevices&) = delete;

    void RemoveAll()
    {
        QL::MutexLock lock(m_lock);
        m_records.RemoveAll();
    }

    void Add(const Record& record)
    {
        QL::MutexLock lock(m_lock);
        m_records.AddItem(record);
    }

    uint32_t GetCount() const
    {
        QL::MutexLock lock(m_lock);
        return m_records.GetCount();
    }

    // The definitions that found each device, in order.
    void GetDefinitions(QL::IArray<DeviceDefinition>& out) const
    {
        out.RemoveAll();
        QL::MutexLock lock(m_lock);
        for (uint32_t i = 0; i < m_records.GetCount(); ++i)
            out.AddItem(m_records.GetAt(i).definition);
    }

    // A copy of the record at index; false (record unchanged) when out of
    // range.
    bool Get(int32_t index, Record& record) const
    {
        QL::MutexLock lock(m_lock);
        if (!IsInRange(index))
            return false;
        record = m_records.GetAt(static_cast<uint32_t>(index));
        return true;
    }

    // Writes back a record; nothing when the index is out of range (the list
    // was rebuilt meanwhile).
    void Store(int32_t index, const Record& record)
    {
        QL::MutexLock lock(m_lock);
        if (IsInRange(index))
            m_records.GetAt(static_cast<uint32_t>(index)) = record;
    }

    void SetReason(int32_t index, FailureReason reason)
    {
        QL::MutexLock lock(m_lock);
        if (IsInRange(index))
            m_records.GetAt(static_cast<uint32_t>(index)).failureReason = reason;
    }

    // False as well for an index out of range.
    bool IsInUpdateMode(int32_t index) const
    {
        Record record;
        return Get(index, record) && record.inUpdateMode;
    }

    // The reason recorded for the device; false, with NoReason, when out of
    // range.
    bool GetReason(int32_t index, FailureReason& reason) const
    {
        Record record;
        if (!Get(index, record)) {
            reason = LUpdateEngineInterface::NoReason;
            return false;
        }
        reason = record.failureReason;
        return true;
    }

    // False (version unchanged) when out of range.
    bool GetVersion(int32_t index, FirmwareVersion& version) const
    {
        Record record;
        if (!Get(index, record))
            return false;
        version = record.version;
        return true;
    }

private:
    bool IsInRange(int32_t index) const { return index >= 0 && static_cast<uint32_t>(index) < m_records.GetCount(); }

    QL::Mutex& m_lock;
    QL::Array<Record> m_records;
};
