// The web edition's entry: the interactive program in the page, with the
// printers on LPT1.PRN and LPT2.PRN in the page's storage.

#include <memory>

#include "app/dispatcher.h"
#include "platform/web/web_page.h"

int main() {
  using namespace morva;
  const std::unique_ptr<Backend> page = OpenWebPage();
  return RunProgram(*page, Options{});
}
