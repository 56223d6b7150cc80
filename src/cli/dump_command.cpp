#include <ostream>

#include "cli/commands.h"

namespace morva {
int RunDumpCommand(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
  err << "morva: dump is not available yet\n";
  return 2;
}
}  // namespace morva
