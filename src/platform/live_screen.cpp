#include "platform/live_screen.h"

namespace morva {

std::string ScreenTitle(const std::string& status) {
  return status.empty() ? std::string(kScreenTitle) : std::string(kScreenTitle) + " - " + status;
}

}  // namespace morva
