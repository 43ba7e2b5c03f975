// The fontconfig backend. fontconfig is asked only where the fonts are and
// which family "sans-serif" resolves to among the files the caller's scan
// reads; reading the files is the caller's.
#include <platform/fonts/FontsApi.h>

#include <fontconfig/fontconfig.h>

#include <cctype>
#include <mutex>
#include <set>
#include <string>

namespace platform::fonts {

namespace {

constexpr double kSizePoints = 9.0;

// A file the font-file scan reads: its name ends in ".ttf" or ".ttc", in any case.
bool IsScannedFile(const std::string& path) {
  if (path.size() < 4 || path[path.size() - 4] != '.')
    return false;
  std::string extension = path.substr(path.size() - 3);
  for (char& c : extension)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == "ttf" || extension == "ttc";
}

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
    // The label size, and TrueType first: the font-file scan reads only
    // ".ttf" and ".ttc" files, so a family found only in others (".otf")
    // would name a font that is never registered and draw no text.
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
      return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddDouble(pattern, FC_SIZE, kSizePoints);
    FcPatternAddString(pattern, FC_FONTFORMAT, reinterpret_cast<const FcChar8*>("TrueType"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Best first; the first whose file the scan reads is taken.
    FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!sorted)
      return false;
    bool found = false;
    for (int i = 0; i < sorted->nfont && !found; ++i) {
      FcChar8* file = nullptr;
      FcChar8* family = nullptr;
      if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file ||
          !IsScannedFile(reinterpret_cast<const char*>(file)))
        continue;
      if (FcPatternGetString(sorted->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family || !*family)
        continue;
      out.family = reinterpret_cast<const char*>(family);
      // The desktop's label size; fontconfig's own pixel size is not a
      // setting of the user's, so the usual 9 points are kept.
      out.size = static_cast<float>(kSizePoints);
      out.style = 0;
      found = true;
    }
    FcFontSetDestroy(sorted);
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
