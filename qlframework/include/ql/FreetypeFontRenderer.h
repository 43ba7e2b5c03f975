#pragma once
// The font renderer on FreeType: faces are opened from the installed font
// files (LFontFileInfo) through FreeType's cache manager, which keeps at most
// 8 faces, 16 sizes and 4 MiB.
//
// The FreeType library, the cache manager and the font-file list are shared
// by every FreeType renderer of the process: the first one made sets them up
// (scanning the font folders), the last one destroyed takes them down.
// User-interface thread only.
#include <ql/FontRenderer.h>

namespace QL {

class LFreetypeFontRenderer : public LFontRenderer
{
public:
    LFreetypeFontRenderer(const RCPtr<LGlyphProcessor>& firstProcessor,
                          const RCPtr<LGlyphProcessor>& secondProcessor);
    ~LFreetypeFontRenderer() override;

    QLRESULT GetFontMetrics(const ConstRCPtr<LFont>& font, int32_t* height, int32_t* ascent,
                            int32_t* descent) override;
    int32_t RenderText(const WString& text, const ConstRCPtr<LFont>& font, const RCPtr<LGlyphProcessor>& processor,
                       int32_t startPosition, float limit, int32_t flags) override;

    // How many FreeType renderers share the FreeType objects now.
    static int32_t GetSharedUserCount();
};

} // namespace QL
