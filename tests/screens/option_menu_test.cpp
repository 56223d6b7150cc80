// The option menu over the results page: its keys, the printed report, and
// a printer that cannot be opened.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/dispatcher.h"
#include "cli/commands.h"
#include "support/cli_support.h"
#include "support/fake_backend.h"
#include "support/temp_dir.h"

namespace morva {
namespace {

using testing::FakeBackend;
using testing::InDirectory;
using testing::RowText;
using testing::TempDir;

// The standard parts with the test gains, analysed, on the results page.
const std::string kResults =
    "F2 \"m\" \"1\" \"15000\" Enter \"0.047E-6\" Enter \"1000\" Enter \"5000000\" Enter "
    "\"0.796\" Enter \"6\" \"10\" Enter \"100000\" Enter \"400\" Enter \"500000\" Enter Enter ";

// The whole script runs inside the constructor, so a test only looks at what it left: the status,
// the screen, the record and the unread keys. A script need not quit: in the tests below status 0
// comes both when the keys run out and after Q.
struct Session {
  // backend and options stand before program because members are initialised in the order they are
  // declared, and program is built from both.
  FakeBackend backend;
  Options options;
  Program program{backend, options};
  int status = -1;

  Session(const std::string& script, const std::string& lpt1 = "LPT1.PRN") {
    options.printers.lpt1 = lpt1;
    // The first program was made before lpt1 was set, so it is made again from the finished
    // options.
    program = Program(backend, options);
    backend.Keys(testing::ScriptKeys(script));
    status = RunScreens(program, Screen::Restart);
  }
  // The text of the page shown: the text page, or the cells drawn on the
  // graphics page.
  std::string Row(int row, int from, int to) const {
    if (!program.video.InGraphicsMode()) return RowText(program.video.Text(), row, from, to);
    std::string text;
    for (int c = from; c <= to; ++c) {
      const std::uint8_t ch = program.video.Graphics().CellAt(row, c).ch;
      // A cell holding no character has code 0; it becomes a blank so that graphics rows compare
      // like text rows.
      text += ch == 0 ? ' ' : static_cast<char>(ch);
    }
    return text;
  }
};

std::string Batch(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  EXPECT_EQ(testing::RunBatchWords(args, out, err), 0) << err.str();
  return out.str();
}

TEST(OptionMenu, ShiftF1AppendsTheReportOfTheDesignAsTheBatchReportPrintsIt) {
  const TempDir dir("morva-option-menu");
  // LPT1.PRN is a relative name, so the report lands in the temporary directory, where dir.Read
  // finds it.
  const InDirectory in(dir.path());
  Session twice(kResults + "Shift+F1 F1 Shift+F1");
  EXPECT_EQ(twice.status, 0);
  // The menu is drawn again and waits; plain F1 printed nothing.
  EXPECT_EQ(twice.Row(17, 57, 71), " Select Option ");

  Batch({"analyze", "--loop",   "active", "--detector", "6",      "--r1",    "15000",
         "--c1",    "0.047E-6", "--r2",   "1000",       "--kv",   "5000000", "--kd",
         "0.796",   "--ka",     "10",     "--ko",       "100000", "--n",     "400",
         "--fr",    "500000",   "--save", "same"});
  const std::string report = Batch({"report", "same", "--raw", "--now", "1980-01-01 00:00:00"});
  // Were both reports empty, the comparison below would pass without showing anything.
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(dir.Read("LPT1.PRN"), report + report);
}

TEST(OptionMenu, APrinterThatCannotBeOpenedEndsOnTheErrorScreenWithTheDesignKept) {
  const TempDir dir("morva-option-menu");
  Session s(kResults + "Shift+F1", dir.Typed("no such folder/LPT1.PRN"));
  EXPECT_EQ(s.Row(10, 33, 43), "Error #  68");
  // The typed parts and the computed FP are both still in the record, so neither the input nor its
  // analysis was lost.
  EXPECT_EQ(s.program.record.R1, 15000);
  EXPECT_EQ(s.program.record.detector_type, 6);
  EXPECT_GT(s.program.record.FP, 0);
}

TEST(OptionMenu, KeysAndWhereTheyLead) {
  const struct {
    const char* keys;
    int row;
    int column;
    const char* text;
  } cases[] = {
      {"F3", 6, 23, " Enter Parameter you want changed "},
      {"F4", 2, 50, "BODE PLOT UTILITY"},
      {"F2", 11, 34, "Type II Active"},  // restarted: the title, then F1 below
      {"\"h\" \"x\" F1 Esc Enter", 17, 57, " Select Option "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Session s(kResults + c.keys + (std::string(c.keys) == "F2" ? " F1" : ""));
    const std::string text = c.text;
    // Both end columns count: 15 characters from column 57 end at 57 + 15 - 1 = 71.
    EXPECT_EQ(s.Row(c.row, c.column, c.column + static_cast<int>(text.size()) - 1), text);
  }
  // F2 discards the design.
  Session restarted(kResults + "F2 F1");
  EXPECT_EQ(restarted.program.record.R1, 0);
}

TEST(OptionMenu, QuitEndsAtOnceOnABlankScreen) {
  for (const char* q : {"\"q\"", "\"Q\""}) {
    Session s(kResults + q + " F1 F1");
    EXPECT_EQ(s.status, 0);
    // Both F1 keys stay unread, which shows that Q ended the run and not the end of the keys.
    EXPECT_EQ(s.backend.KeysLeft(), 2u);
    EXPECT_EQ(s.Row(12, 1, 80), std::string(80, ' '));
    EXPECT_EQ(s.program.video.Text().At(12, 40).attr, MakeAttribute({Ink{15}, Paper{0}}));
  }
}

}  // namespace
}  // namespace morva
