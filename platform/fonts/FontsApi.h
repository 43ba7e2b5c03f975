// Fonts service of the platform layer: the folders that hold the installed
// font files, and the font the desktop uses for ordinary labels.
//
// Backends: fontconfig (linux/), and a fixed list of folders with a named
// default family (sim/) that tests install with ScopedFontsApi.
//
// Contract:
//  - FontFolders lists each folder once, in the order the backend ranks them.
//    A folder's subfolders are listed as folders of their own when they are
//    meant to be scanned, so callers read each folder without descending.
//    Folders that do not exist may be listed; callers skip them.
//  - DefaultFont gives a family name the folders hold (when any font is
//    installed at all), its size in points and its style bits (1 bold,
//    2 italic); false when there is no default font.
//  - Calls are made on the user-interface thread; the installation itself is
//    atomic, and an installed backend must outlive its installation.
#pragma once

#include <string>
#include <vector>

namespace platform::fonts {

struct DefaultFontInfo {
  std::string family;  // UTF-8
  float size = 0.0f;   // points
  int style = 0;
};

class FontsApi {
 public:
  virtual std::vector<std::string> FontFolders() = 0;
  virtual bool DefaultFont(DefaultFontInfo& out) = 0;

 protected:
  ~FontsApi() = default;
};

// The backend in force: the installed one, else fontconfig.
FontsApi& CurrentFontsApi();

// The fontconfig backend, made on first use and kept for the process.
FontsApi& SystemFontsApi();

// Makes `api` the backend in force and returns the one it replaces (null:
// back to fontconfig).
FontsApi* InstallFontsApi(FontsApi* api);

// Installs a backend for a scope (a test) and puts the previous one back.
class ScopedFontsApi {
 public:
  explicit ScopedFontsApi(FontsApi& api) : previous_(InstallFontsApi(&api)) {}
  ~ScopedFontsApi() { InstallFontsApi(previous_); }
  ScopedFontsApi(const ScopedFontsApi&) = delete;
  ScopedFontsApi& operator=(const ScopedFontsApi&) = delete;

 private:
  FontsApi* previous_;
};

}  // namespace platform::fonts
