#include <ostream>

#include "cli/commands.h"

namespace morva {
int RunAnalyzeCommand(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
  err << "morva: analyze is not available yet\n";
  return 2;
}
int RunSynthesizeCommand(const std::vector<std::string>&, std::ostream&, std::ostream& err) {
  err << "morva: analyze is not available yet\n";
  return 2;
}
}  // namespace morva
