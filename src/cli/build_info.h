#pragma once

// The program's version and the git commit it was built from ("unknown"
// outside a git checkout, with "-dirty" when the sources had changes), as
// `morva --version` prints them.
namespace morva {

extern const char* const kBuildVersion;
extern const char* const kBuildCommit;

}  // namespace morva
