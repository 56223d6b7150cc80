/*
 * Checks a text screen's cells after printing past a row's end and after a save, clear and
 * restore.
 */
#include "platform/text_screen.h"

#include <gtest/gtest.h>

namespace morva {
namespace {

TEST(TextScreen, PrintWrapsAndKeepsColours) {
  TextScreen t;
  t.SetColor({Ink{14}, Paper{9}});  // background 9 is kept as 1
  // Starting at column 79 leaves two cells, so the third letter must wrap.
  t.Locate(3, 79);
  t.Print("abc");
  EXPECT_EQ(t.At(3, 79).ch, 'a');
  EXPECT_EQ(t.At(3, 80).ch, 'b');
  EXPECT_EQ(t.At(4, 1).ch, 'c');
  EXPECT_EQ(t.At(4, 1).attr, MakeAttribute({Ink{14}, Paper{1}}));
}

TEST(TextScreen, SaveAndRestoreCoverCharactersAndAttributes) {
  TextScreen t;
  t.Locate(1, 1);
  t.Print("x");
  t.SaveScreen();
  t.SetColor({Ink{1}, Paper{1}});
  t.Clear();
  EXPECT_EQ(t.At(1, 1).ch, ' ');
  t.RestoreScreen();
  EXPECT_EQ(t.At(1, 1).ch, 'x');
  // The x was printed before any SetColor, so it carries the starting colours, not the later 1 on
  // 1.
  EXPECT_EQ(t.At(1, 1).attr, MakeAttribute({Ink{7}, Paper{0}}));
}

}  // namespace
}  // namespace morva
