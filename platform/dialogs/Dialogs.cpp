#include <platform/dialogs/Dialogs.h>

#include <atomic>

namespace platform::dialogs {

namespace {
std::atomic<IDialogs*> g_installed{nullptr};
}

int DefaultAnswer(uint32_t flags)
{
    switch (flags & 0xF) {
    case kAbortRetryIgnore:
        return kIdAbort;
    case kYesNoCancel:
    case kYesNo:
        return kIdYes;
    case kRetryCancel:
        return kIdRetry;
    default:
        return kIdOk;
    }
}

IDialogs& CurrentDialogs()
{
    IDialogs* installed = g_installed.load();
    return installed ? *installed : SystemDialogs();
}

IDialogs* SetDialogs(IDialogs* dialogs)
{
    return g_installed.exchange(dialogs);
}

} // namespace platform::dialogs
