#pragma once

// The git commit the program was built from ("unknown" outside a git
// checkout, with "-dirty" when the sources had changes), as `morva --version`
// prints it beside the version.
namespace morva {

extern const char* const kBuildCommit;

}  // namespace morva
