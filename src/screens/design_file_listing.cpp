/*
 * Builds the file listing as plain lines of text first and prints them afterwards, so the fitting
 * to width and height depends only on the arguments. ListDesignFiles gathers the directory, files,
 * free space and write position for ListingLines, which formats each file with ListingEntry. Names
 * pass through FileNameToScreen before they are measured, so one byte is one screen column.
 */
#include "screens/design_file_listing.h"

#include <algorithm>

#include "design/number_format.h"
#include "platform/cp437_utf8.h"
#include "platform/glyphs.h"

namespace morva {

namespace {

constexpr std::size_t kScreenWidth = 80;

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

// The end of a text that is too wide for its room, after "...".
std::string FitToWidth(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  // Without this, width - 3 would wrap round for widths below 3.
  if (width <= 3) return text.substr(0, width);
  return "..." + text.substr(text.size() - (width - 3));
}

}  // namespace

std::string ListingEntry(const ListedFile& file) {
  const std::string shown = FileNameToScreen(file.name);
  // The last point divides the name: "A.B.MRV" gives "A.B" and ".MRV".
  const std::size_t point = shown.rfind('.');
  const std::string name = point == std::string::npos ? shown : shown.substr(0, point);
  const std::string extension = point == std::string::npos ? "" : shown.substr(point);
  return Padded(name, 8) + Padded(extension, 4) + (file.is_directory ? "<DIR> " : "      ");
}

std::vector<std::string> ListingLines(const std::string& directory,
                                      const std::vector<ListedFile>& files,
                                      std::optional<std::uint64_t> free_bytes, int first_column,
                                      int max_lines) {
  std::vector<std::string> entry_lines;
  std::string line;
  for (const ListedFile& file : files) {
    std::string entry = ListingEntry(file).substr(0, kScreenWidth);
    // A short name takes 8 + 4 + 6 = 18 columns, so four entries make 72 and a fifth starts a new
    // line.
    if (!line.empty() && line.size() + entry.size() > kScreenWidth) {
      entry_lines.push_back(line);
      line.clear();
    }
    line += entry;
  }
  if (!line.empty()) entry_lines.push_back(line);

  std::vector<std::string> lines;
  // Column 1 leaves 80 characters, column 20 leaves 61. The clamp keeps the unsigned subtraction
  // from wrapping.
  const std::size_t first_width = kScreenWidth - std::clamp<std::size_t>(first_column, 1, 80) + 1;
  lines.push_back(FitToWidth(FileNameToScreen(directory), first_width));
  const int fixed_lines = free_bytes ? 2 : 1;
  // The maximum with 0 keeps a negative remainder from becoming a huge unsigned count.
  const std::size_t room = static_cast<std::size_t>(std::max(max_lines - fixed_lines, 0));
  entry_lines.resize(std::min(entry_lines.size(), room));
  lines.insert(lines.end(), entry_lines.begin(), entry_lines.end());
  // A byte count beyond the seven digits of a single is still told exactly,
  // in the 64-bit general format: exact up to 15 digits, a petabyte.
  if (free_bytes)
    lines.push_back(" " + NumberText64(static_cast<double>(*free_bytes)) + " Bytes free");
  return lines;
}

void ListDesignFiles(Program& program, int last_row) {
  TextScreen& screen = program.video.Text();
  // From row 1 with last row 19 this allows 19 lines.
  const std::vector<std::string> lines =
      ListingLines(CurrentDirectory(), ListMatchingFiles(program.directory_mask), FreeDiskBytes(),
                   screen.Column(), last_row - screen.Row() + 1);
  for (const std::string& line : lines) screen.PrintLine(line);
}

std::string TypedToFileName(const std::string& typed) {
  std::string name;
  // The cast matters where char is signed: codes from 128 up would otherwise be negative.
  for (const char c : typed) AppendUtf8(name, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
  return name;
}

std::string FileNameToScreen(const std::string& name) {
  if (auto shown = Utf8ToCp437(name, false)) return *shown;
  std::string shown = name;
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) >= 0x80) c = '?';
  }
  return shown;
}

}  // namespace morva
