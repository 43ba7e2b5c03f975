// The fontconfig backend. fontconfig is asked only where the fonts are and
// which family "sans-serif" resolves to; reading the files is the caller's.
#include <platform/fonts/FontsApi.h>

#include <fontconfig/fontconfig.h>

#include <mutex>
#include <set>

namespace platform::fonts {

namespace {

class FontconfigFonts final : public FontsApi {
 public:
  std::vector<std::string> FontFolders() override {
    std::vector<std::string> folders;
    FcConfig* config = Config();
    if (!config)
      return folders;
    // The configuration's font folders, including the subfolders its scan
    // found, so no folder needs to be walked recursively.
    FcStrList* list = FcConfigGetFontDirs(config);
    if (!list)
      return folders;
    std::set<std::string> seen;
    while (FcChar8* dir = FcStrListNext(list)) {
      std::string folder(reinterpret_cast<const char*>(dir));
      while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
      if (seen.insert(folder).second)
        folders.push_back(folder);
    }
    FcStrListDone(list);
    return folders;
  }

  bool DefaultFont(DefaultFontInfo& out) override {
    out = DefaultFontInfo{};
    FcConfig* config = Config();
    if (!config)
      return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    if (!pattern)
      return false;
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
      return false;
    FcChar8* family = nullptr;
    const bool found = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family && *family;
    if (found) {
      out.family = reinterpret_cast<const char*>(family);
      // The desktop's label size; fontconfig's own pixel size is not a
      // setting of the user's, so the usual 9 points are kept.
      out.size = 9.0f;
      out.style = 0;
    }
    FcPatternDestroy(match);
    return found;
  }

 private:
  // A configuration of our own, loaded on first use and destroyed with the
  // backend: the process-wide one that FcInit makes is never freed, and
  // other users of fontconfig (the canvas) keep theirs untouched.
  FcConfig* Config() {
    std::call_once(once_, [this] { config_ = FcInitLoadConfigAndFonts(); });
    return config_;
  }

 public:
  ~FontconfigFonts() {
    if (config_)
      FcConfigDestroy(config_);
  }

 private:
  std::once_flag once_;
  FcConfig* config_ = nullptr;
};

}  // namespace

FontsApi& SystemFontsApi() {
  static FontconfigFonts api;
  return api;
}

}  // namespace platform::fonts
