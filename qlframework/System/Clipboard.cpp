#include <ql/Clipboard.h>
#include <ql/Control.h>
#include <ql/Exception.h>
#include <ql/NotificationCenter.h>
#include <ql/NotificationCenterManager.h>
#include <ql/NotificationIds.h>
#include <ql/RootWindow.h>
#include <ql/WrapperStringable.h>

#include <platform/clipboard/Clipboard.h>
#include <platform/window/WindowSystemBase.h>

#include <stdexcept>

namespace QL {

namespace {

RCPtr<LClipboard> g_applicationClipboard;

constexpr const char* kSource = "qlframework/System/Clipboard.cpp";

} // namespace

LClipboard::LClipboard(ActiveRootWindowSource activeRootWindow) : m_activeRootWindow(std::move(activeRootWindow)) {}

LClipboard::~LClipboard() = default;

RCPtr<LClipboard> LClipboard::GetApplicationClipboard()
{
    return g_applicationClipboard;
}

RCPtr<LClipboard> LClipboard::SetApplicationClipboard(const RCPtr<LClipboard>& clipboard)
{
    RCPtr<LClipboard> previous = g_applicationClipboard;
    g_applicationClipboard = clipboard;
    return previous;
}

QLRESULT LClipboard::Initialize()
{
    return Initialize(RCPtr<LNotificationDistributor>(LNotificationCenterManager::GetApplicationCenter()));
}

QLRESULT LClipboard::Initialize(const RCPtr<LNotificationDistributor>& center)
{
    using Callback = LNotificationHandler<LClipboard>::Callback;
    static const struct
    {
        const char16_t* id;
        Callback callback;
        int line;
    } kRequests[] = {{NID_EDIT_CUT_REQ, &LClipboard::OnEditRequest<kEditCut>, 41},
                     {NID_EDIT_COPY_REQ, &LClipboard::OnEditRequest<kEditCopy>, 42},
                     {NID_EDIT_PASTE_REQ, &LClipboard::OnEditRequest<kEditPaste>, 43},
                     {NID_EDIT_DELETE_REQ, &LClipboard::OnEditRequest<kEditDelete>, 44}};
    try {
        if (!m_handler)
            m_handler = LNotificationHandler<LClipboard>::Create(this);
        for (const auto& request : kRequests)
            if (const QLRESULT result = m_handler->AddHandler(request.callback, center, request.id); result < 0)
                ThrowException(ExceptionKind::FailedResult, ResultToString(result), "QL::LClipboard::Initialize",
                               kSource, request.line);
    } catch (const std::runtime_error&) {
        return E_FAIL;
    }
    m_initialized = true;
    return S_OK;
}

RCPtr<LControl> LClipboard::EditTarget() const
{
    const RCPtr<LRootWindow> root = m_activeRootWindow ? m_activeRootWindow() : RCPtr<LRootWindow>();
    if (!root)
        return nullptr;
    const RCPtr<LControl> focus = root->GetFocusControl();
    return focus ? focus->GetEditTarget() : nullptr;
}

bool LClipboard::CanPerformEdit(int32_t command) const
{
    const RCPtr<LControl> target = EditTarget();
    return target && target->IsEditable() && target->CanPerformEdit(command);
}

void LClipboard::DispatchEdit(int32_t command)
{
    const RCPtr<LControl> target = EditTarget();
    if (target && target->IsEditable() && target->CanPerformEdit(command))
        target->PerformEdit(command);
}

RCPtr<LRefCountedObject> LClipboard::GetContents()
{
    platform::clipboard::IClipboard& desktop = platform::clipboard::CurrentClipboard();
    // Unchanged since our last look, or still holding our own marker: what
    // we hold is the truth.
    if (desktop.GetChangeCount() == m_lastSequence || desktop.HasMarker())
        return m_contents;
    if (!desktop.HasText()) {
        m_contents = nullptr;
        return m_contents;
    }
    std::string bytes;
    if (!desktop.GetText(bytes))
        return m_contents;
    m_contents = RCPtr<LRefCountedObject>(new LStringWrapper(TextFromDesktop(bytes)));
    m_lastSequence = desktop.GetChangeCount();
    return m_contents;
}

QLRESULT LClipboard::SetContents(const RCPtr<LRefCountedObject>& object)
{
    if (m_busy)
        return S_FALSE;
    m_busy = true;
    m_contents = object;
    if (!object) {
        m_busy = false;
        return S_OK;
    }
    platform::clipboard::IClipboard& desktop = platform::clipboard::CurrentClipboard();
    bool done = false;
    if (const auto* text = dynamic_cast<const LStringWrapper*>(object.Get()))
        done = desktop.SetText(TextForDesktop(text->GetValue()));
    else
        done = desktop.SetMarker();
    m_lastSequence = desktop.GetChangeCount();
    m_busy = false;
    return done ? S_OK : E_FAIL;
}

bool LClipboard::GetText(WString& text)
{
    const RCPtr<LRefCountedObject> contents = GetContents();
    const auto* wrapper = dynamic_cast<const LStringWrapper*>(contents.Get());
    if (wrapper == nullptr)
        return false;
    text = wrapper->GetValue();
    return true;
}

QLRESULT LClipboard::SetText(const WString& text)
{
    return SetContents(RCPtr<LRefCountedObject>(new LStringWrapper(text)));
}

WString LClipboard::TextFromDesktop(const std::string& bytes)
{
    // The text ends at its first NUL, as a C string would.
    const std::string text = bytes.substr(0, bytes.find('\0'));
    const std::u16string wide = platform::window::Utf8ToUtf16(text);
    return WString(wide.c_str(), static_cast<int32_t>(wide.size()));
}

std::string LClipboard::TextForDesktop(const WString& text)
{
    std::u16string units(text.View());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t c = units[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            ++i;
        else if (high || low)
            units[i] = 0xFFFD;
    }
    return ToUTF8String(WString(units.c_str(), static_cast<int32_t>(units.size())));
}

void LClipboard::Receive(const RCPtr<LNotificationDistributor>& sender, const RCPtr<LNotification>& notification)
{
    if (m_initialized && m_handler)
        m_handler->HandleNotification(sender, notification);
}

QLRESULT LClipboard::UnregisterForNotification(const RCPtr<LNotificationDistributor>& distributor,
                                               const char16_t* idText)
{
    if (m_handler)
        m_handler->RemoveHandler(distributor, idText);
    return LNotificationClient::UnregisterForNotification(distributor, idText);
}

} // namespace QL
