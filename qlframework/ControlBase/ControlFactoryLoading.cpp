// Reading skin and string-table documents: where the bytes come from, the
// locale fallbacks, and the expat parser that turns them into element calls.
#include <ql/ApplicationServices.h>
#include <ql/ControlFactory.h>
#include <ql/QLFile.h>

#include "platform/resources/Resources.h"

#include "ControlFactoryState.h"

// Debian's expat is built with DTD support; its header declares the limits
// on entity expansion only when told so.
#ifndef XML_DTD
#define XML_DTD
#endif
#include <expat.h>

#include <climits>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>

namespace QL {

namespace {

// Entities may multiply a document's text at most this many times (expat's
// own default factor), checked once the text passes the threshold, so that a
// few hundred bytes cannot make gigabytes.
constexpr float kMaxEntityAmplification = 100.0f;
constexpr unsigned long long kAmplificationCheckedFrom = 1u << 20;

WString FromUTF8(const XML_Char* text, int length)
{
    WString result;
    result.AssignUTF8(text, length);
    return result;
}

WString FromUTF8(const XML_Char* text)
{
    return FromUTF8(text, static_cast<int>(StrLen(text)));
}

// What the callbacks share with ParseXML. Exceptions must not cross expat's
// C frames: the first one is kept, the parser stopped, and ParseXML reports it.
struct ParseContext
{
    LControlFactory* Factory;
    XML_Parser Parser;
    std::string ErrorText;
    int32_t ErrorLine = 0;
    bool Failed = false;

    template <class F>
    void Guard(F&& step) noexcept
    {
        if (Failed)
            return;
        try {
            step();
        } catch (const std::exception& e) {
            Fail(e.what());
        } catch (...) {
            Fail("unknown error");
        }
    }

    void Fail(const char* text) noexcept
    {
        Failed = true;
        try {
            ErrorText = text;
        } catch (...) {
        }
        ErrorLine = static_cast<int32_t>(XML_GetCurrentLineNumber(Parser));
        XML_StopParser(Parser, XML_FALSE);
    }
};

void XMLCALL OnStartElement(void* user, const XML_Char* name, const XML_Char** attributes)
{
    auto* context = static_cast<ParseContext*>(user);
    context->Guard([&] {
        XMLAttributes map;
        for (const XML_Char** a = attributes; a[0] && a[1]; a += 2)
            map.emplace(FromUTF8(a[0]), FromUTF8(a[1]));
        context->Factory->XMLStartElement(FromUTF8(name), map);
    });
}

void XMLCALL OnEndElement(void* user, const XML_Char* name)
{
    auto* context = static_cast<ParseContext*>(user);
    context->Guard([&] { context->Factory->XMLEndElement(FromUTF8(name)); });
}

void XMLCALL OnCharacterData(void* user, const XML_Char* text, int length)
{
    auto* context = static_cast<ParseContext*>(user);
    context->Guard([&] { context->Factory->XMLCharacterData(FromUTF8(text, length)); });
}

} // namespace

QLRESULT LControlFactory::ParseXML(const void* buffer, size_t length)
{
    m_skipRoot = true;
    if (length > static_cast<size_t>(INT_MAX)) {
        m_parseErrorText = u"document too large";
        m_parseErrorLine = 0;
        return E_FAIL;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        m_parseErrorText = u"out of memory";
        m_parseErrorLine = 0;
        return E_FAIL;
    }
    if (!XML_SetBillionLaughsAttackProtectionMaximumAmplification(parser, kMaxEntityAmplification) ||
        !XML_SetBillionLaughsAttackProtectionActivationThreshold(parser, kAmplificationCheckedFrom)) {
        XML_ParserFree(parser);
        m_parseErrorText = u"the parser cannot limit entity expansion";
        m_parseErrorLine = 0;
        return E_FAIL;
    }
    ParseContext context{this, parser, {}, 0, false};
    XML_SetUserData(parser, &context);
    XML_SetElementHandler(parser, OnStartElement, OnEndElement);
    XML_SetCharacterDataHandler(parser, OnCharacterData);

    // An empty buffer still goes to the parser, which reports the missing
    // root element: a document is never measured by looking for a zero.
    const char* bytes = length ? static_cast<const char*>(buffer) : "";
    const XML_Status status = XML_Parse(parser, bytes, static_cast<int>(length), XML_TRUE);
    QLRESULT result = S_OK;
    if (context.Failed) {
        m_parseErrorText = WString(context.ErrorText.c_str());
        m_parseErrorLine = context.ErrorLine;
        result = E_FAIL;
    } else if (status != XML_STATUS_OK) {
        const XML_LChar* message = XML_ErrorString(XML_GetErrorCode(parser));
        m_parseErrorText = message ? FromUTF8(message) : WString(u"unknown parser error");
        m_parseErrorLine = static_cast<int32_t>(XML_GetCurrentLineNumber(parser));
        result = E_FAIL;
    }
    XML_ParserFree(parser);
    return result;
}

bool LControlFactory::IsResourcePath(const WString& path)
{
    return path.GetLength() >= 2 && path.GetAt(0) == u':' && path.GetAt(1) == u':';
}

WString LControlFactory::ResourceNameFromPath(const WString& path)
{
    WString name = IsResourcePath(path) ? path.Mid(2) : path;
    name = name.ToUpper();
    name.ReplaceCharacters(u". ", u'_');
    return name;
}

QLRESULT LControlFactory::ReadDocument(const WString& path, Document& document) const
{
    document = Document();
    if (IsResourcePath(path)) {
        // The program's own embedded document, used in place.
        namespace res = platform::resources;
        const res::Module* module = GetApplicationServices().GetInstanceHandle();
        const WString name = ResourceNameFromPath(path);
        const res::Resource* resource = res::FindResource(module, name.View(), u"QLXML");
        const uint32_t size = res::SizeofResource(module, resource);
        const void* bytes = res::LockResource(resource);
        if (!resource || size == 0 || !bytes)
            return E_FAIL;
        document.Data = static_cast<const char*>(bytes);
        document.Size = size;
        return S_OK;
    }
    // A file that cannot be opened makes the length query raise the file
    // layer's runtime error.
    File file;
    file.Open(path, WString(), File::flagRead);
    const int32_t length = file.GetLength();
    try {
        document.Owned.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        file.Close();
        return E_OUTOFMEMORY;
    }
    // Short reads are followed up; a file that shrank meanwhile ends early.
    int32_t got = 0;
    while (got < length) {
        const int32_t n = file.Read(document.Owned.data() + got, length - got, got);
        if (n <= 0)
            break;
        got += n;
    }
    file.Close();
    document.Owned.resize(static_cast<size_t>(got));
    document.Data = document.Owned.data();
    document.Size = document.Owned.size();
    return S_OK;
}

QLRESULT LControlFactory::LoadSkinsAndStringTables(const WString& base, int32_t lcid)
{
    WString applicationPath, frameworkPath, skinPath;
    if (base == u"::") {
        m_skinBasePath = base;
        applicationPath = base + WString(u"APP_STRINGS");
        frameworkPath = base + WString(u"FRAMEWORK_STRINGS");
        skinPath = base + WString(u"APP_SKINS");
    } else {
        const WString folder = base + WString(u"/");
        m_skinBasePath = folder;
        applicationPath = folder + WString(u"StringTables.xml");
        frameworkPath = folder + WString(u"FrameworkStrings.xml");
        skinPath = folder + WString(u"Skins.xml");
    }
    const QLRESULT strings = LoadStringTables(applicationPath, frameworkPath, lcid);
    if (strings < 0)
        return strings;
    return LoadSkins(skinPath);
}

int32_t LControlFactory::ParseStringDocument(const void* data, size_t size, int32_t lcid)
{
    m_stringMode = true;
    m_matchedStrings = 0;
    m_collectingText = false;
    m_currentStringTable = nullptr;
    m_currentText = nullptr;
    m_currentStringId.Clear();
    m_pendingText.clear();
    m_requestedLcid = lcid;
    Snapshot before = TakeSnapshot();
    if (ParseXML(data, size) < 0) {
        // A broken document adds nothing, and counts as no match.
        Restore(before);
        m_matchedStrings = 0;
    }
    m_currentStringTable = nullptr;
    m_currentText = nullptr;
    m_stringMode = false;
    return m_matchedStrings;
}

int32_t LControlFactory::ParseApplicationStrings(const void* data, size_t size, int32_t lcid)
{
    // An empty document is skipped like a missing one.
    if (!data || size == 0)
        return lcid;
    if (ParseStringDocument(data, size, lcid) > 0)
        return lcid;
    const int32_t fallback = (lcid == 0x0404 || lcid == 0x0C04 || lcid == 0x1404) ? 0x7C04 : (lcid & 0xFF);
    if (ParseStringDocument(data, size, fallback) > 0)
        return fallback;
    ParseStringDocument(data, size, 9);
    return 9;
}

void LControlFactory::ParseFrameworkStrings(const void* data, size_t size, int32_t locale)
{
    if (!data || size == 0)
        return;
    if (ParseStringDocument(data, size, locale) == 0)
        ParseStringDocument(data, size, 9);
}

void LControlFactory::LoadStringDocuments(const void* application, size_t applicationSize, const void* framework,
                                          size_t frameworkSize, int32_t lcid)
{
    const int32_t locale = ParseApplicationStrings(application, applicationSize, lcid);
    ParseFrameworkStrings(framework, frameworkSize, locale);
}

QLRESULT LControlFactory::LoadStringTables(const WString& applicationPath, const WString& frameworkPath, int32_t lcid)
{
    Document application;
    const QLRESULT readApplication = ReadDocument(applicationPath, application);
    if (readApplication == E_OUTOFMEMORY)
        return readApplication;
    const int32_t locale = readApplication >= 0 ? ParseApplicationStrings(application.Data, application.Size, lcid)
                                                : lcid;
    Document framework;
    const QLRESULT readFramework = ReadDocument(frameworkPath, framework);
    if (readFramework == E_OUTOFMEMORY)
        return readFramework;
    if (readFramework >= 0)
        ParseFrameworkStrings(framework.Data, framework.Size, locale);
    return S_OK;
}

QLRESULT LControlFactory::LoadSkinDocument(const void* data, size_t size)
{
    m_stringMode = false;
    m_inCreateParam = false;
    m_inColorizers = m_inParts = m_inLooks = m_inSkins = false;
    m_openSkinsRead.clear();
    m_pendingText.clear();
    m_currentDescriptor = nullptr;
    m_currentLook = nullptr;
    m_currentLookList = nullptr;
    m_currentCreateParams = nullptr;
    m_hasFontLocale = false;
    Snapshot before = TakeSnapshot();
    const QLRESULT result = ParseXML(data, size);
    if (result < 0)
        Restore(before);
    m_currentSkinIndex = 0;
    return result;
}

QLRESULT LControlFactory::LoadSkins(const WString& path)
{
    Document document;
    QLRESULT result;
    try {
        result = ReadDocument(path, document);
    } catch (const std::runtime_error& e) {
        m_parseErrorText = WString(e.what());
        m_parseErrorLine = 0;
        result = E_FAIL;
    }
    if (result >= 0)
        return LoadSkinDocument(document.Data, document.Size);
    if (result != E_OUTOFMEMORY && IsResourcePath(path)) {
        m_parseErrorText = WString(u"no QLXML resource ") + ResourceNameFromPath(path);
        m_parseErrorLine = 0;
    }
    m_currentSkinIndex = 0;
    return result;
}

} // namespace QL
