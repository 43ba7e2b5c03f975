// A fonts backend for tests: the folders it was given and a named default
// family, nothing from the machine's configuration.
#pragma once

#include <platform/fonts/FontsApi.h>

#include <string>
#include <utility>
#include <vector>

namespace platform::fonts {

class FolderFonts final : public FontsApi {
 public:
  FolderFonts(std::vector<std::string> folders, DefaultFontInfo defaultFont)
      : folders_(std::move(folders)), default_(std::move(defaultFont)) {}

  std::vector<std::string> FontFolders() override { return folders_; }

  // false when the default family was left empty (a system without one).
  bool DefaultFont(DefaultFontInfo& out) override {
    out = default_;
    return !default_.family.empty();
  }

  void SetFolders(std::vector<std::string> folders) { folders_ = std::move(folders); }
  void SetDefaultFont(DefaultFontInfo info) { default_ = std::move(info); }

 private:
  std::vector<std::string> folders_;
  DefaultFontInfo default_;
};

}  // namespace platform::fonts
