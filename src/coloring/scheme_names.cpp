/*
 * Names a colour scheme by searching SchemeList in order; the first match wins.
 */
#include "coloring/color_schemes.h"

namespace orvalune {

const char* SchemeName(ColorScheme scheme) {
  for (const NamedScheme& named : SchemeList) {
    if (named.paint == scheme) return named.name;
  }
  return "";
}

}  // namespace orvalune
