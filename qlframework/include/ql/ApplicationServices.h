#pragma once
// What the framework's lower layers (bitmaps, fonts, renderers, string lookups)
// ask of the running application. The framework application installs its own
// implementation when it starts; until then, and in tests that install nothing,
// the built-in defaults answer, so these layers work without an application.
//
// Threads: the installed object is read atomically; it must outlive its
// installation. Members are called on the user-interface thread unless their
// comment says otherwise.
#include <ql/QLResult.h>
#include <ql/Rect.h>
#include <ql/RCPtr.h>
#include <ql/StringFwd.h>

#include <cstdint>

namespace platform::resources {
struct Module;
}

namespace QL {

class LControlFactory;
class LKeyBindingMap;
class LMeasurementRenderer;

class IApplicationServices
{
public:
    // The multimedia millisecond clock (wraps after 2^32 ms). Renderers take
    // their purge times from it. Default: the platform clock service.
    virtual uint32_t GetTimeMilliseconds() const;

    // The application's running time in seconds (timed scrolling). Default:
    // the millisecond clock in seconds.
    virtual double GetElapsedSeconds() const;

    // The renderer fonts and laid-out text measure with: the first root
    // window's. Default: null (no window), and nothing is measured.
    virtual ConstRCPtr<LMeasurementRenderer> GetMeasurementRenderer() const;

    // The application's module instance handle: the module whose embedded
    // resources ("GDIPLUS" pictures, "QLXML" documents) are looked up. Any
    // thread. Default: the module the program registered (none: null).
    virtual const platform::resources::Module* GetInstanceHandle() const;

    // Whether a key (Windows virtual-key numbering) is down, and whether it
    // is toggled (as Caps Lock is), as of the input the application has
    // taken so far. Default: every key up and untoggled; S_OK.
    virtual QLRESULT GetKeyState(uint32_t virtualKey, bool& down, bool& toggled) const;

    // The desktop's label font: family name, size in points, style bits (1
    // bold, 2 italic, 4 underline, 8 strike-out). The outputs are cleared
    // first; E_FAIL when there is none. Default: the fonts service's default
    // (fontconfig's "sans-serif" family at 9 points).
    virtual QLRESULT GetDefaultFont(WString& name, float& size, int32_t& style) const;

    // The program's one control factory: skins, string tables and control
    // types. Default: null (controls then have no string tables and cannot
    // create children from descriptors).
    virtual RCPtr<LControlFactory> GetControlFactory() const;

    // A text of the application's framework string table (the GL_ERROR_*
    // texts of the OpenGL renderer, say): true with the text when the table
    // has the key. Default: no table, false and the text unchanged.
    virtual bool GetFrameworkString(const WString& key, WString& text) const;

    // The desktop's work area in screen pixels: what a top-level control's
    // "Screen" layout rules measure against. Default: empty (nothing known).
    virtual RectL GetDesktopWorkArea() const;

    // Offers a key no control took to the application's global hot keys (key
    // code and side-modifier words). Default: S_FALSE, not handled.
    virtual QLRESULT ProcessGlobalHotKey(uint32_t code, uint32_t sideModifiers) const;

    // The global hot keys' bindings (menus show their keys). Default: null,
    // no bindings.
    virtual const LKeyBindingMap* GetGlobalKeyBindings() const;

    // The cursor shape of a "UI_CURSOR_..." name, for the window's
    // SetCursor. Default: null (the window then shows its arrow).
    virtual void* LoadNamedCursor(const WString& name) const;

    // A folder of the program's, numbered as the framework application's
    // GetFolder (0: the folder of the executable, without a trailing
    // separator). The result code; `path` is emptied on failure. Any thread.
    // Default: id 0 only, E_INVALIDARG for any other.
    virtual QLRESULT GetFolder(WString& path, int32_t folderId) const;

protected:
    ~IApplicationServices() = default;
};

// The installed services, else the built-in defaults.
const IApplicationServices& GetApplicationServices();

// Installs `services` (null: back to the defaults) and returns the previous
// installation (null when the defaults were in force).
const IApplicationServices* SetApplicationServices(const IApplicationServices* services);

} // namespace QL
