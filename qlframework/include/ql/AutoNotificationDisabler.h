#pragma once
// Suspends one entry of a handler table, and the owner's registration behind
// it, for the length of a scope: a control changes a child's value without
// hearing the child's change notification. Notifications sent meanwhile are
// lost, not queued. The scope's end restores the entry and the registration
// with the flags it had (a coalescing registration is coalescing again).
#include <ql/DebugOutput.h>
#include <ql/Exception.h>
#include <ql/NotificationDistributor.h>
#include <ql/NotificationHandler.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/TypeName.h>

#include <cstdint>
#include <string>

namespace QL {

template <class T>
class CAutoNotificationDisabler
{
public:
    // Throws the Failed Result exception when the table has no entry for the
    // pair or the owner is not registered (nothing is changed then), or when
    // the suspension fails.
    CAutoNotificationDisabler(const ConstRCPtr<LNotificationHandler<T>>& handler,
                              const ConstRCPtr<LNotificationDistributor>& sender, const char16_t* idText)
        : m_handler(handler), m_sender(sender), m_id(LNotification::InternId(idText))
    {
        LNotificationHandler<T>* table = m_handler.GetRaw();
        const RCPtr<LNotificationDistributor> source(m_sender.GetRaw());
        const QLRESULT found = table ? table->GetRegistration(source, m_id, m_callback, m_flags) : E_INVALIDARG;
        if (found < 0)
            Fail(found, "CAutoNotificationDisabler", 247);
        const QLRESULT removed = table->GetOwner()->RemoveNotificationRegistration(source, m_id);
        const QLRESULT outcome = table->RemoveHandler(source, m_id) ? removed : E_FAIL;
        if (outcome < 0)
            Fail(outcome, "CAutoNotificationDisabler", 248);
    }

    // Restores the entry and the registration. A destructor never throws (it
    // may run while another exception unwinds the scope, or inside a click
    // handler): a failed restore is written to the debug log instead.
    ~CAutoNotificationDisabler()
    {
        const QLRESULT restored =
            m_handler.GetRaw()->AddHandler(m_callback, RCPtr<LNotificationDistributor>(m_sender.GetRaw()), m_id, m_flags);
        if (restored < 0)
            LDebugOutput::Get().Narrow() << Describe(restored, "~CAutoNotificationDisabler", 253) << std::endl;
    }

    CAutoNotificationDisabler(const CAutoNotificationDisabler&) = delete;
    CAutoNotificationDisabler& operator=(const CAutoNotificationDisabler&) = delete;

private:
    static std::string Describe(QLRESULT result, const char* function, int line)
    {
        const std::string method = "QL::CAutoNotificationDisabler<" + TypeName<T>() + ">::" + function;
        return ComposeExceptionText(ExceptionKind::FailedResult, ResultToString(result), method,
                                    "notification\\NotificationHandler", line);
    }
    [[noreturn]] static void Fail(QLRESULT result, const char* function, int line)
    {
        throw Exception<FailedResultException>(Describe(result, function, line));
    }

    ConstRCPtr<LNotificationHandler<T>> m_handler;
    ConstRCPtr<LNotificationDistributor> m_sender;
    const char16_t* m_id;
    uint32_t m_flags = 0;
    typename LNotificationHandler<T>::Callback m_callback = nullptr;
};

} // namespace QL
