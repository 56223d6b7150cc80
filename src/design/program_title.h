#pragma once

// The product name and version as the title screens, the plot banners, the
// circuit pages and the printed report show it. The version is the project's
// own (MORVA_VERSION, given by the build), the same that `morva --version`
// prints.
namespace morva {

#ifndef MORVA_VERSION
#error "MORVA_VERSION names the program's version; the build defines it"
#endif

inline constexpr char kProgramVersion[] = MORVA_VERSION;
inline constexpr char kProgramTitle[] = "MORVA Version " MORVA_VERSION;

}  // namespace morva
