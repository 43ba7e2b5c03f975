#include <ql/FontFileInfo.h>

#include <ql/FontNameReader.h>
#include <ql/QLFile.h>
#include <ql/StringArrayT.h>

#include "platform/fonts/FontsApi.h"

#include <algorithm>

namespace QL {

namespace {

// A font file read through the framework's file: only the ranges the name
// reader asks for are read.
class FileFontBytes final : public IFontFileBytes
{
public:
    explicit FileFontBytes(File& file) : m_file(file)
    {
        const int32_t length = file.GetLength();
        m_size = length < 0 ? 0 : static_cast<uint32_t>(length);
    }
    uint32_t GetSize() const override { return m_size; }
    bool ReadAt(uint32_t offset, void* buffer, uint32_t count) override
    {
        if (count == 0)
            return true;
        return m_file.Read(buffer, static_cast<int32_t>(count), static_cast<int32_t>(offset)) ==
               static_cast<int32_t>(count);
    }

private:
    File& m_file;
    uint32_t m_size = 0;
};

void ScanFile(const WString& path)
{
    File file;
    if (file.Open(path, WString(), File::flagRead) != S_OK)
        return;
    std::vector<FontNamePair> pairs;
    {
        FileFontBytes bytes(file);
        FontNameReader::ReadFile(bytes, pairs);
    }
    file.Close();
    for (const FontNamePair& pair : pairs)
        LFontFileInfo::Register(pair.family, pair.style, path);
}

// Styles that name the plain face of a family.
bool IsExactRegular(const WString& style)
{
    return style == u"regular" || style == u"normal" || style == u"book" || style == u"roman";
}

// The slots an empty slot borrows from, nearest style first.
constexpr int32_t kFallback[LFontFileInfo::slotCount][3] = {
    {LFontFileInfo::slotBold, LFontFileInfo::slotItalic, LFontFileInfo::slotBoldItalic},
    {LFontFileInfo::slotBoldItalic, LFontFileInfo::slotRegular, LFontFileInfo::slotItalic},
    {LFontFileInfo::slotBoldItalic, LFontFileInfo::slotRegular, LFontFileInfo::slotBold},
    {LFontFileInfo::slotBold, LFontFileInfo::slotItalic, LFontFileInfo::slotRegular},
};

} // namespace

LFontFileInfo::FileList& LFontFileInfo::GetFontFileList()
{
    static FileList list;
    return list;
}

QLRESULT LFontFileInfo::ScanFontFolder()
{
    Clear();
    const std::vector<std::string> folders = platform::fonts::CurrentFontsApi().FontFolders();
    if (folders.empty())
        return E_FAIL;

    // Every ".ttf" file first, then every ".ttc" file; within a folder in
    // name order, so the result does not depend on the file system's order.
    std::vector<WString> files;
    for (const char16_t* pattern : {u"*.ttf", u"*.ttc"}) {
        for (const std::string& folder : folders) {
            StringArrayT<char16_t, char> listed;
            File::ListFiles(WString(folder.c_str()), WString(pattern), listed);
            std::vector<WString> names;
            for (uint32_t i = 0; i < listed.GetCount(); ++i)
                names.push_back(listed[i]);
            std::sort(names.begin(), names.end());
            files.insert(files.end(), names.begin(), names.end());
        }
    }
    for (const WString& path : files)
        ScanFile(path);
    return S_OK;
}

RCPtr<LFontFileInfo> LFontFileInfo::AddFamily()
{
    FileList& list = GetFontFileList();
    RCPtr<LFontFileInfo> family(new LFontFileInfo(static_cast<int32_t>(list.GetCount())));
    list.AddItem(family);
    return family;
}

void LFontFileInfo::Register(const WString& familyName, const WString& style, const WString& path)
{
    FileList& list = GetFontFileList();
    RCPtr<LFontFileInfo> family;
    for (uint32_t i = list.GetCount(); i-- > 0;) {
        if (list[i] && list[i]->m_familyName == familyName) {
            family = list[i];
            break;
        }
    }
    if (!family) {
        family = AddFamily();
        family->SetFamilyName(familyName);
    }
    if (style == u"bold") {
        family->m_paths[slotBold] = path;
    } else if (style == u"italic") {
        family->m_paths[slotItalic] = path;
    } else if (style == u"bold italic") {
        family->m_paths[slotBoldItalic] = path;
    } else {
        // Every other word goes to the regular slot, but an oblique or light
        // face never displaces the family's plain face.
        const bool exact = IsExactRegular(style);
        if (exact || !family->m_regularIsExact) {
            family->m_paths[slotRegular] = path;
            family->m_regularIsExact = family->m_regularIsExact || exact;
        }
    }
}

const WString& LFontFileInfo::GetFilePath(int32_t faceId)
{
    const FileList& list = GetFontFileList();
    if (faceId < 0 || static_cast<uint32_t>(faceId / slotCount) >= list.GetCount() || !list[faceId / slotCount])
        return WString::Empty();
    return list[faceId / slotCount]->m_paths[faceId % slotCount];
}

const WString& LFontFileInfo::GetPath(int32_t slot) const
{
    if (slot < 0 || slot >= slotCount)
        return WString::Empty();
    return m_paths[slot];
}

void LFontFileInfo::SetPath(int32_t slot, const WString& path)
{
    if (slot >= 0 && slot < slotCount)
        m_paths[slot] = path;
}

int32_t LFontFileInfo::FillSlot(int32_t slot)
{
    slot = SlotOfStyle(slot);
    if (m_paths[slot].IsEmpty()) {
        for (int32_t other : kFallback[slot]) {
            if (!m_paths[other].IsEmpty()) {
                m_paths[slot] = m_paths[other];
                break;
            }
        }
    }
    return slot;
}

WString LFontFileInfo::ToString() const
{
    return m_familyName;
}

} // namespace QL
