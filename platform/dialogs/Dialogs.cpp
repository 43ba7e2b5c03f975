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

std::vector<ButtonInfo> ButtonsOf(uint32_t flags)
{
    switch (flags & 0xF) {
    case kOkCancel:
        return {{"OK", kIdOk}, {"Cancel", kIdCancel}};
    case kAbortRetryIgnore:
        return {{"Abort", kIdAbort}, {"Retry", kIdRetry}, {"Ignore", kIdIgnore}};
    case kYesNoCancel:
        return {{"Yes", kIdYes}, {"No", kIdNo}, {"Cancel", kIdCancel}};
    case kYesNo:
        return {{"Yes", kIdYes}, {"No", kIdNo}};
    case kRetryCancel:
        return {{"Retry", kIdRetry}, {"Cancel", kIdCancel}};
    default:
        return {{"OK", kIdOk}};
    }
}

const char* IconWord(uint32_t flags)
{
    switch (flags & 0xF0) {
    case kIconError:
        return "Error";
    case kIconQuestion:
        return "Question";
    case kIconWarning:
        return "Warning";
    case kIconInformation:
        return "Information";
    default:
        return nullptr;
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
