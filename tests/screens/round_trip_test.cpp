// The whole loop a user goes round: a design, its plot and results, values
// changed, the plot again, saved, the program started again and the design
// loaded, many times over.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/dispatcher.h"
#include "support/rounds_backend.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::InDirectory;
using testing::RoundsBackend;
using testing::TempDir;

// The test values of an active loop with the default R2, on to the results.
const std::string kDesign =
    "F1 \"1\" F1 Enter F1 Enter F1 Enter F1 Enter Enter F1 Enter F1 Enter F1 Enter F1 Enter "
    "Esc Enter Enter ";

// Results, change DF, plot, results, save, restart, load, plot, results,
// change DF back, plot, results.
const std::string kRound =
    "F3 \"j\" \"0.9\" Enter \"p\" Enter F5 \"soak\" Enter F4 Up Down Tab Tab Enter "
    "F2 F2 \"s\" \"soak\" Enter Enter F3 \"j\" \"0.707\" Enter \"p\" Enter ";

TEST(RoundTrip, GoingRoundTheWholeProgramKeepsNothingAndEndsAsAFreshRunDoes) {
  const TempDir dir("morva-round-trip");
  const InDirectory in(dir.path());
  RoundsBackend backend(kDesign, kRound, 120, 20);
  Program program(backend, Options{});
  EXPECT_EQ(RunScreens(program, Screen::Restart), 0);
  EXPECT_GT(backend.at_first, 0u);
  EXPECT_LE(backend.at_last, backend.at_first + 4096);
  // On the results page with the option menu.
  const TextScreen& last = program.video.Text();
  EXPECT_EQ(testing::RowText(last, 17, 57, 71), " Select Option ");

  // A fresh program that loads the same file and changes DF back as the last
  // round did shows the same page.
  RoundsBackend fresh_backend("F2 \"s\" \"soak\" Enter Enter F3 \"j\" \"0.707\" Enter \"p\" Enter",
                              "F1", 1, 0);
  Program fresh(fresh_backend, Options{});
  EXPECT_EQ(RunScreens(fresh, Screen::Restart), 0);
  EXPECT_EQ(fresh.video.Text().Visible(), last.Visible());
  EXPECT_EQ(std::memcmp(&fresh.record, &program.record, sizeof program.record), 0);
}

}  // namespace
}  // namespace morva
