#pragma once
// The one control factory of a program: it reads the skin and string-table
// documents at start-up, keeps every descriptor and string table for the life
// of the program and hands out what controls are built from.
//
// Threads: the user-interface thread only; nothing here is locked.
#include <ql/Colorizer.h>
#include <ql/ControlDescriptor.h>
#include <ql/LookDescriptor.h>
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RCPtrArray.h>
#include <ql/RefCountedObject.h>
#include <ql/SkinDescriptor.h>
#include <ql/StringT.h>
#include <ql/StringTable.h>
#include <ql/VisualPartDescriptor.h>
#include <ql/WideCRT.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QL {

// Ordinal order of UTF-16 code units that also compares with literal names,
// so that looking an attribute up builds no string.
struct OrdinalLess
{
    using is_transparent = void;
    bool operator()(const WString& a, const WString& b) const noexcept { return a < b; }
    bool operator()(const WString& a, const char16_t* b) const noexcept { return StrCmp(a.c_str(), b) < 0; }
    bool operator()(const char16_t* a, const WString& b) const noexcept { return StrCmp(a, b.c_str()) < 0; }
};

// The attributes of one element, by name in ordinal order.
using XMLAttributes = std::map<WString, WString, OrdinalLess>;

class LRootWindow;

class LControlFactory : public virtual LRefCountedObject
{
public:
    explicit LControlFactory(const WString& applicationName);
    // Releases every table and breaks the descriptor trees' links.
    ~LControlFactory() override;

    // --- Loading ---------------------------------------------------------
    // base "::": the program's resources "APP_STRINGS", "FRAMEWORK_STRINGS"
    // and "APP_SKINS"; any other base is a folder holding
    // "StringTables.xml", "FrameworkStrings.xml" and "Skins.xml". A failure
    // of the string tables stops before the skins.
    QLRESULT LoadSkinsAndStringTables(const WString& base, int32_t lcid);
    // S_OK once both documents were tried: a missing, empty or unreadable
    // resource, or a document that does not parse, leaves the tables as they
    // were. E_OUTOFMEMORY when a file does not fit into memory. A string-table
    // file that cannot be opened raises the file layer's runtime error.
    QLRESULT LoadStringTables(const WString& applicationPath, const WString& frameworkPath, int32_t lcid);
    // E_FAIL (the tables as they were before, the parser's message and line
    // kept) for a missing, empty or unreadable document or a parse failure;
    // E_OUTOFMEMORY when the file does not fit into memory. The current skin
    // index is 0 afterwards.
    QLRESULT LoadSkins(const WString& path);
    // The same from documents in memory (the program's resources, tests).
    // A null or empty string-table document is skipped.
    QLRESULT LoadSkinDocument(const void* data, size_t size);
    void LoadStringDocuments(const void* application, size_t applicationSize, const void* framework,
                             size_t frameworkSize, int32_t lcid);
    // Parses one whole document of `length` bytes in the current mode: S_OK or
    // E_FAIL (message and line kept; exceptions of the reader become E_FAIL).
    // The length is always explicit: documents may be UTF-16 and hold zeros.
    QLRESULT ParseXML(const void* buffer, size_t length);

    // The resource a "::" path names: the rest upper-cased, "." and " " as "_".
    static WString ResourceNameFromPath(const WString& path);
    static bool IsResourcePath(const WString& path);

    // --- The reader's steps, called by the parser for each element --------
    void XMLStartElement(const WString& name, const XMLAttributes& attributes);
    void XMLEndElement(const WString& name);
    void XMLCharacterData(const WString& text);

    // --- What was read ----------------------------------------------------
    const WString& GetApplicationName() const noexcept { return m_applicationName; }
    const WString& GetSkinBasePath() const noexcept { return m_skinBasePath; }
    const RCPtrArray<LControlDescriptor, 1, 0>& GetSkinList() const noexcept { return m_skins; }
    int32_t GetCurrentSkinIndex() const noexcept { return m_currentSkinIndex; }
    void SetCurrentSkinIndex(int32_t index) noexcept { m_currentSkinIndex = index; }
    // The current skin's root, null when the index is outside the list.
    ConstRCPtr<LControlDescriptor> GetCurrentSkinRoot() const;
    // The locale whose texts string tables give, and which "FontLocale"
    // elements of skins are compared with: the one the string tables were
    // last read with.
    int32_t GetRequestedLocale() const noexcept { return m_requestedLcid; }
    void SetRequestedLocale(int32_t lcid) noexcept { m_requestedLcid = lcid; }
    const WString& GetParseErrorText() const noexcept { return m_parseErrorText; }
    int32_t GetParseErrorLine() const noexcept { return m_parseErrorLine; }

    ConstRCPtr<LColorizer> FindColorizer(const WString& name) const;
    ConstRCPtr<LVisualPartDescriptor> FindPart(const WString& name) const;
    ConstRCPtr<LLookDescriptor> FindLook(const WString& name) const;
    ConstRCPtr<LLookList> FindLookList(const WString& name) const;

    // The top-level descriptor of that name (with case) in the current skin,
    // the last one when several share it; null when none.
    ConstRCPtr<LControlDescriptor> FindControlDescriptor(const WString& name) const;
    // A copy of the descriptor with the new name and layout.
    RCPtr<LControlDescriptor> CloneControlDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor,
                                                     const ConstRCPtr<LLayoutDescriptor>& layout,
                                                     const WString& newName) const;
    // The current skin's font: each output is set only when the skin gives it
    // (a name, a size of at least 1, a style other than -1). S_OK when any was
    // set, S_FALSE when none was.
    QLRESULT GetSkinFont(WString& name, float& size, int32_t& style) const;

    // --- Control creation ------------------------------------------------
    // S_OK; a name registered already keeps its first function.
    QLRESULT RegisterControlCreateFunction(const WString& typeName, ControlCreateFunction function);
    // S_OK with the function; an unregistered name raises the framework's
    // runtime error.
    QLRESULT GetControlCreateFunction(const WString& typeName, ControlCreateFunction& function) const;
    // A new control of the descriptor's class under the parent (null for a
    // top-level control); the class's function is cached in the descriptor.
    RCPtr<LControl> CreateControlFromDescriptor(const ConstRCPtr<LControlDescriptor>& descriptor,
                                                const ConstRCPtr<LControl>& parent) const;
    // The current skin's top-level control of that name, created visible and
    // attached to the root window; null when the skin has no such control.
    RCPtr<LControl> CreateControlByName(const WString& name, const RCPtr<LRootWindow>& rootWindow) const;
    // Applies the current skin's descriptor named like the control to it:
    // E_FAIL without a control or such a descriptor.
    QLRESULT ApplySkinToControl(const RCPtr<LControl>& control) const;

    // --- String tables: new copies, null when no table has the ID ---------
    ConstRCPtr<LStringTable> GetApplicationStringTable() const;
    ConstRCPtr<LStringTable> GetFrameworkStringTable() const;
    ConstRCPtr<LStringTable> FindStringTable(const WString& tableId) const;
    // The table of a control named `name` made under `parent` (null for a
    // control without parent), by the key GetControlStringTableId builds.
    ConstRCPtr<LStringTable> FindStringTable(const LControl* parent, const WString& name) const;
    // The table ID of a control: its parent's descriptor class (the
    // application name without a parent), "|", its name.
    WString GetControlStringTableId(const LControlDescriptor* parentDescriptor, const WString& name) const;

private:
    struct PendingFont
    {
        bool InheritsFromParent = false;
        bool SizeIsRelative = false;
        WString Name;
        float Size = 0;
        int32_t Style = -1;
    };

    // What a failed load puts back.
    struct Snapshot;
    Snapshot TakeSnapshot() const;
    void Restore(Snapshot& snapshot);

    // A document's bytes: from a resource (not copied) or a whole file.
    struct Document;
    QLRESULT ReadDocument(const WString& path, Document& document) const;
    // One string-table parse with `lcid`: the number of texts matched.
    int32_t ParseStringDocument(const void* data, size_t size, int32_t lcid);
    // The application document with the locale fallbacks: the locale that
    // ended the search (the requested one when the document is skipped).
    int32_t ParseApplicationStrings(const void* data, size_t size, int32_t lcid);
    void ParseFrameworkStrings(const void* data, size_t size, int32_t locale);

    void StartSkinElement(const WString& name, const XMLAttributes& attributes);
    void StartStringElement(const WString& name, const XMLAttributes& attributes);
    void EndSkinElement(const WString& name);
    // Appends the gathered text to the string being collected.
    void FlushStringText();
    // False when the element is ignored (it has no name).
    bool ReadSkin(const XMLAttributes& attributes);
    void ReadFontTranslation(const XMLAttributes& attributes);
    void ReadSubControl(const XMLAttributes& attributes);
    void ReadLookList(const XMLAttributes& attributes);
    void ReadLook(const XMLAttributes& attributes);
    void ReadClientPart(const XMLAttributes& attributes);
    void ReadTextProperties(const XMLAttributes& attributes);
    void ReadNonClientPart(const XMLAttributes& attributes);
    void ReadPart(const XMLAttributes& attributes);
    void ReadColorizer(const XMLAttributes& attributes);
    void ReleaseAllTrees();

    WString m_applicationName;
    WString m_skinBasePath;
    RCPtrArray<LControlDescriptor, 1, 0> m_skins;
    int32_t m_currentSkinIndex = 0;
    std::map<WString, StringMap> m_stringTables;
    std::map<WString, ConstRCPtr<LColorizer>> m_colorizers;
    std::map<WString, ConstRCPtr<LVisualPartDescriptor>> m_parts;
    std::map<WString, ConstRCPtr<LLookDescriptor>> m_looks;
    std::map<WString, ConstRCPtr<LLookList>> m_lookLists;
    std::map<WString, WString> m_fontTranslations;
    std::map<WString, ControlCreateFunction> m_createFunctions;

    // Loader state.
    bool m_skipRoot = false;
    bool m_stringMode = false;
    int32_t m_requestedLcid = 9;
    int32_t m_matchedStrings = 0;
    bool m_collectingText = false;
    bool m_inCreateParam = false;
    bool m_inColorizers = false;
    bool m_inParts = false;
    bool m_inLooks = false;
    bool m_inSkins = false;
    // Whether each open "Skin" element was read: the end of an ignored one
    // is ignored too.
    std::vector<bool> m_openSkinsRead;
    RCPtr<LControlDescriptor> m_currentDescriptor;
    RCPtr<LLookDescriptor> m_currentLook;
    RCPtr<LLookList> m_currentLookList;
    RCPtr<LStringTable> m_currentCreateParams;
    WString m_currentParamId;
    // Character data gathered since the text began, handed over whole when
    // it ends: appending each piece to a string would copy all of it again.
    std::u16string m_pendingText;
    PendingFont m_pendingFont;
    bool m_hasFontLocale = false;
    int32_t m_fontLocale = 0;
    StringMap* m_currentStringTable = nullptr;
    WString m_currentStringId;
    WString* m_currentText = nullptr;
    WString m_parseErrorText;
    int32_t m_parseErrorLine = 0;
};

} // namespace QL
