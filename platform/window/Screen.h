#pragma once
// The screen's logical resolution (the dots per inch text is scaled for:
// 96 at 100 %, 120 at 125 %). Tests install a fixed screen.
namespace platform::window {

class IScreen
{
public:
    virtual int GetLogicalDpi() = 0;

protected:
    ~IScreen() = default;
};

// The installed screen's resolution, else the display's: the X resource
// "Xft.dpi" when the display sets one, else 96.
int GetScreenLogicalDpi();

// Makes `screen` the one asked (null: the display again); returns the one it
// replaces (null for the display). It must outlive its installation.
IScreen* InstallScreen(IScreen* screen);

class FixedScreen final : public IScreen
{
public:
    explicit FixedScreen(int dpi) : m_dpi(dpi) {}
    int GetLogicalDpi() override { return m_dpi; }

private:
    int m_dpi;
};

// Installs a screen for the life of a scope.
class ScopedScreen
{
public:
    explicit ScopedScreen(IScreen& screen) : m_previous(InstallScreen(&screen)) {}
    ~ScopedScreen() { InstallScreen(m_previous); }
    ScopedScreen(const ScopedScreen&) = delete;
    ScopedScreen& operator=(const ScopedScreen&) = delete;

private:
    IScreen* m_previous;
};

} // namespace platform::window
