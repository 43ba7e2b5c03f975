#pragma once
// A GL system for tests: passes every call to a real system (normally the
// headless one) except the steps a test makes fail, and can pretend the
// binding layer has no extension query or offers the extended format choice.
#include <platform/gl/Gl.h>

#include <set>
#include <string>
#include <vector>

namespace platform::gl {

class FaultyGlSystem final : public IGLSystem
{
public:
    explicit FaultyGlSystem(IGLSystem& inner) : m_inner(inner) {}

    // Steps that fail when set.
    bool failChoosePixelFormat = false;
    bool failCreateProbe = false;
    bool failSetPixelFormatOnProbe = false;
    bool failSetPixelFormatOnWindow = false;
    bool failCreateContext = false;
    bool failCreateContextOnWindow = false;
    // The extension query is unavailable, failing with this code and text.
    bool failExtensionQuery = false;
    int extensionErrorCode = 0;
    std::string extensionErrorText;
    // When not empty: the extension of the extended format choice, listed
    // by the query, whose choice answers the inner system's first format.
    std::string extendedExtension;
    // Flags added to and removed from every description.
    uint32_t addFlags = 0;
    uint32_t removeFlags = 0;

    // What happened.
    int extendedChoices = 0;
    int makeCurrentCalls = 0;
    int releaseCalls = 0;
    int swapCalls = 0;

    const char* GetName() const override { return "faulty"; }
    std::unique_ptr<DeviceContext> GetDC(void* window) override { return m_inner.GetDC(window); }
    std::unique_ptr<DeviceContext> CreateProbe() override
    {
        if (failCreateProbe)
            return nullptr;
        auto probe = m_inner.CreateProbe();
        m_probes.insert(probe.get());
        return probe;
    }
    int ChoosePixelFormat(DeviceContext& dc, const PixelFormatDescriptor& wanted) override
    {
        return failChoosePixelFormat ? 0 : m_inner.ChoosePixelFormat(dc, wanted);
    }
    bool SetPixelFormat(DeviceContext& dc, int format) override
    {
        const bool probe = m_probes.count(&dc) != 0;
        if ((probe && failSetPixelFormatOnProbe) || (!probe && failSetPixelFormatOnWindow))
            return false;
        return m_inner.SetPixelFormat(dc, format);
    }
    bool DescribePixelFormat(DeviceContext& dc, int format, PixelFormatDescriptor& description) override
    {
        if (!m_inner.DescribePixelFormat(dc, format, description))
            return false;
        description.flags = (description.flags | addFlags) & ~removeFlags;
        return true;
    }
    std::unique_ptr<RenderingContext> CreateContext(DeviceContext& dc) override
    {
        const bool probe = m_probes.count(&dc) != 0;
        if (failCreateContext || (!probe && failCreateContextOnWindow))
            return nullptr;
        return m_inner.CreateContext(dc);
    }
    bool MakeCurrent(DeviceContext* dc, RenderingContext* context) override
    {
        ++(dc && context ? makeCurrentCalls : releaseCalls);
        return m_inner.MakeCurrent(dc, context);
    }
    bool SwapBuffers(DeviceContext& dc) override
    {
        ++swapCalls;
        return m_inner.SwapBuffers(dc);
    }
    bool GetExtensionsString(DeviceContext& dc, std::string& extensions, int& errorCode,
                             std::string& errorText) override
    {
        if (failExtensionQuery) {
            errorCode = extensionErrorCode;
            errorText = extensionErrorText;
            return false;
        }
        if (!m_inner.GetExtensionsString(dc, extensions, errorCode, errorText))
            return false;
        if (!extendedExtension.empty())
            extensions += " " + extendedExtension;
        return true;
    }
    std::string GetPixelFormatExtensionName() const override
    {
        return extendedExtension.empty() ? m_inner.GetPixelFormatExtensionName() : extendedExtension;
    }
    bool ChoosePixelFormatExtended(DeviceContext& dc, const PixelFormatRequest& request,
                                   std::vector<int>& formats) override
    {
        if (extendedExtension.empty())
            return m_inner.ChoosePixelFormatExtended(dc, request, formats);
        ++extendedChoices;
        formats.clear();
        const int format = m_inner.ChoosePixelFormat(dc, PixelFormatDescriptor{kDoubleBuffer, 24, 8, 0});
        if (format != 0)
            formats.push_back(format);
        return true;
    }

private:
    IGLSystem& m_inner;
    std::set<const DeviceContext*> m_probes;
};

} // namespace platform::gl
