/*
 * Supplies the family names of the installed fonts, asking fontconfig once and serving the kept
 * list from then on. The set in Load() makes the names sorted and free of duplicates.
 */
#include <fontconfig/fontconfig.h>

#include <set>

#include "checker/validcss.h"

namespace stylora {

namespace {

// Reading fontconfig's configuration takes longer than checking most
// sheets, so it happens at the first question, not before.
class FontconfigFonts : public FontProvider {
 public:
  std::vector<std::string> FamilyNames() const override {
    static const std::vector<std::string> names = Load();
    return names;
  }

 private:
  static std::vector<std::string> Load() {
    std::set<std::string> names;
    if (!FcInit()) return {};
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    // A failed allocation leaves `set` null, and control still reaches the clean-up below.
    if (FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr) {
      for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        // One font can carry several family names, so `k` counts up until fontconfig finds no
        // more.
        for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &family) == FcResultMatch; ++k) {
          // Stored as a copy, since the string belongs to the font set destroyed below.
          names.insert(reinterpret_cast<const char*>(family));
        }
      }
      FcFontSetDestroy(set);
    }
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return {names.begin(), names.end()};
  }
};

}  // namespace

const FontProvider& SystemFonts() {
  static const FontconfigFonts fonts;
  return fonts;
}

}  // namespace stylora
