#pragma once
// A class that reacts to notifications keeps a handler table: it maps (sender,
// notification id) to one of the owner's member functions, registers the owner
// with each sender, and its owner's Receive hands everything to the table.
#include <ql/Notification.h>
#include <ql/NotificationDistributor.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RefCountedObject.h>

#include <cstdint>
#include <functional>
#include <map>

namespace QL {

// The key of a table entry: the sender (null for notifications handed to the
// owner directly) and the interned id. Ordered by sender, then id, as
// pointers; no text is ever compared.
struct Receivable {
    Receivable(const LNotificationDistributor* s, const char16_t* i) : sender(s), id(i) {}
    virtual ~Receivable() = default;
    Receivable(const Receivable&) = default;
    Receivable& operator=(const Receivable&) = default;

    bool operator<(const Receivable& other) const noexcept
    {
        if (sender != other.sender)
            return std::less<const LNotificationDistributor*>()(sender, other.sender);
        return std::less<const char16_t*>()(id, other.id);
    }
    bool operator==(const Receivable& other) const noexcept { return sender == other.sender && id == other.id; }

    const LNotificationDistributor* sender;
    const char16_t* id;
};

// T is the owner class; it is a LNotificationClient. The table holds no
// references: the owner holds the table, not the other way round.
template <class T>
class LNotificationHandler : public virtual LRefCountedObject
{
public:
    // A member function of T (or of one of its bases); a non-zero result means
    // the notification was taken.
    using Callback = int32_t (T::*)(const RCPtr<LNotificationDistributor>& sender,
                                    const RCPtr<LNotification>& notification);

    // A new, empty table of the owner.
    static RCPtr<LNotificationHandler> Create(T* owner) { return RCPtr<LNotificationHandler>(new LNotificationHandler(owner)); }

    // Registers the owner with the sender for the id (replacing the flags of
    // an existing registration) and adds the entry. An entry for the same key
    // keeps its first callback. E_INVALIDARG for a null sender or callback;
    // E_FAIL when the registration gives no id (null or empty id text).
    QLRESULT AddHandler(Callback callback, const RCPtr<LNotificationDistributor>& sender, const char16_t* idText,
                        uint32_t flags = 0)
    {
        if (!sender || callback == nullptr)
            return E_INVALIDARG;
        const char16_t* id = m_owner->RegisterForNotification(sender, idText, flags);
        if (id == nullptr)
            return E_FAIL;
        m_entries.emplace(Receivable(sender.Get(), id), callback);
        return S_OK;
    }

    // An entry without a sender, for notifications the owner hands to its own
    // table; registers with nothing. E_FAIL when the id cannot be interned,
    // E_INVALIDARG for a null callback.
    QLRESULT RegisterDirectHandler(Callback callback, const char16_t* idText)
    {
        if (callback == nullptr)
            return E_INVALIDARG;
        const char16_t* id = LNotification::InternId(idText);
        if (id == nullptr)
            return E_FAIL;
        m_entries.emplace(Receivable(nullptr, id), callback);
        return S_OK;
    }

    // The callback's result, or 0 when the table has no entry for the
    // (sender, id) pair.
    int32_t HandleNotification(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
    {
        if (!notification)
            return 0;
        // Ids of notifications are interned already: the pointer is the key.
        const auto entry = m_entries.find(Receivable(sender.Get(), notification->GetId()));
        if (entry == m_entries.end())
            return 0;
        return (m_owner->*(entry->second))(sender, notification);
    }

    bool IsRegistered(const RCPtr<LNotificationDistributor>& sender, const char16_t* idText) const
    {
        const char16_t* id = LNotification::InternId(idText);
        return id != nullptr && m_entries.count(Receivable(sender.Get(), id)) != 0;
    }

    // Erases the entry; true when there was one. The owner's registration
    // with the sender is left alone.
    bool RemoveHandler(const RCPtr<LNotificationDistributor>& sender, const char16_t* idText)
    {
        const char16_t* id = LNotification::InternId(idText);
        return id != nullptr && m_entries.erase(Receivable(sender.Get(), id)) != 0;
    }

    // E_FAIL when the table has no entry for the pair; otherwise the callback
    // is written and the result is the sender's GetRegistrationFlags for the
    // owner (E_INVALIDARG for a direct entry, which has no sender to ask).
    QLRESULT GetRegistration(const RCPtr<LNotificationDistributor>& sender, const char16_t* idText, Callback& callback,
                             uint32_t& flags) const
    {
        const char16_t* id = LNotification::InternId(idText);
        const auto entry = id == nullptr ? m_entries.end() : m_entries.find(Receivable(sender.Get(), id));
        if (entry == m_entries.end())
            return E_FAIL;
        callback = entry->second;
        if (!sender)
            return E_INVALIDARG;
        return sender->GetRegistrationFlags(RCPtr<LNotificationReceiver>(m_owner), id, flags);
    }

    T* GetOwner() const noexcept { return m_owner; }
    int32_t GetEntryCount() const noexcept { return static_cast<int32_t>(m_entries.size()); }

private:
    explicit LNotificationHandler(T* owner) : m_owner(owner) {}
    ~LNotificationHandler() override = default;

    T* m_owner;
    std::map<Receivable, Callback> m_entries;
};

} // namespace QL
