#include <ostream>

#include "cli/commands.h"

namespace morva {
int RunReportCommand(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
  err << "morva: report is not available yet\n";
  return 2;
}
}  // namespace morva
