#pragma once
// What the framework application asks of the program's status bar: a text
// shown at once or at the next idle pass, and the bar's own text that a
// temporary one gives way to again. The status-bar control provides it.
//
// Threads: the user-interface thread.
#include <ql/QLResult.h>
#include <ql/StringT.h>

namespace QL {

class IStatusBarText
{
public:
    // Shows the text at once (and what was posted before it first).
    virtual QLRESULT SetTextNow(const WString& text) = 0;
    // Shows the text at the bar's next idle pass.
    virtual QLRESULT PostText(const WString& text) = 0;
    // The bar's own text, from its skin.
    virtual WString GetText() const = 0;

protected:
    ~IStatusBarText() = default;
};

} // namespace QL
