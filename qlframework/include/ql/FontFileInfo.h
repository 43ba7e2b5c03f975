#pragma once
// One font family of the installed fonts with the file of each of its four
// styles, and the process-wide list of them that the FreeType renderer opens
// fonts through. A face id names a family and a style slot:
// family index * 4 + slot (0 regular, 1 bold, 2 italic, 3 bold italic).
//
// The list and the font map are unlocked: the user-interface thread only.
#include <ql/QLResult.h>
#include <ql/RCPtr.h>
#include <ql/RCPtrArray.h>
#include <ql/RefCountedObject.h>
#include <ql/StringT.h>

#include <cstdint>

namespace QL {

class LFont;
template <class K, class V, unsigned int Bits>
class RCPtrMap;

class LFontFileInfo : public virtual LRefCountedObject
{
public:
    enum Slot : int32_t { slotRegular = 0, slotBold = 1, slotItalic = 2, slotBoldItalic = 3, slotCount = 4 };

    using FileList = RCPtrArray<LFontFileInfo, 1, 0>;
    using FontMap = RCPtrMap<LFont, LFontFileInfo, 8>;

    // Empties the font map and the list, then rebuilds the list from the
    // installed fonts' folders: every ".ttf" file of every folder, then every
    // ".ttc" file, each folder's files in name order. E_FAIL when no font
    // folder is known (the list stays empty).
    static QLRESULT ScanFontFolder();

    // A new family with no name and no files, appended to the list.
    static RCPtr<LFontFileInfo> AddFamily();

    // The face id of the font's family and style. The font's family (or,
    // when it is not installed, the default font's) is resolved once per
    // font object; an empty style slot takes the nearest style's file for
    // good. Throws when neither family is installed.
    static int32_t GetFileID(const ConstRCPtr<LFont>& font);

    // The file of a face id; the empty string for an id outside the list.
    static const WString& GetFilePath(int32_t faceId);

    // Registers one (family, lower-case style) pair read from `path`.
    static void Register(const WString& family, const WString& style, const WString& path);

    // Empties the font map and the list.
    static void Clear();

    static FileList& GetFontFileList();
    static FontMap& GetFontMap();

    const WString& GetFamilyName() const noexcept { return m_familyName; }
    void SetFamilyName(const WString& name) { m_familyName = name; }
    // The file of a slot (0 to 3); empty when none.
    const WString& GetPath(int32_t slot) const;
    void SetPath(int32_t slot, const WString& path);
    int32_t GetIndex() const noexcept { return m_index; }

    // The slot a font style uses: its bold and italic bits only, so that
    // underline, strike-out or a negative style never reach another
    // family's slots.
    static int32_t SlotOfStyle(int32_t style) noexcept { return style & 3; }

    // Makes sure the slot holds a file, filling an empty one from the
    // nearest style that has one; returns the slot.
    int32_t FillSlot(int32_t slot);

    WString ToString() const override;

protected:
    explicit LFontFileInfo(int32_t index) : m_index(index) {}

private:
    WString m_familyName;
    WString m_paths[slotCount];
    int32_t m_index;
    // The regular slot holds a file whose style is plainly regular ("regular",
    // "normal", "book", "roman"); other words (oblique, light, ...) then no
    // longer replace it.
    bool m_regularIsExact = false;
};

} // namespace QL
