/*
 * Turns the text of a phase-noise profile into two parallel lists of offsets and levels, or into
 * the first problem found with its line. ReadNoiseProfile checks and reads the file, then hands
 * its bytes to ParseNoiseProfile, which can also be called on text alone. The parser cuts one line
 * at a time off the front of the text, and its helpers shorten that line's view as they consume
 * it, so what remains is always what is still unread. Problems carry no file name;
 * ProfileProblemText adds it afterwards.
 */
#include "files/noise_profile_file.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/control_bytes.h"
#include "platform/system_calls.h"

namespace morva {

namespace {

// A carriage return counts as a blank, so lines ended by CR LF parse like those ended by LF.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

void SkipBlanks(std::string_view& s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
}

// A number at the start of `s`, taken off it: an optional sign, digits with
// an optional point, an optional exponent. "nan" and "inf" are not numbers
// here, nor is a number too large for double range; one too small is 0.
enum class Read { Number, NotANumber, NotFinite };
// Only success shortens `s`; a refused word stays in place, though `value` may already have been
// written.
Read TakeNumber(std::string_view& s, double& value) {
  std::string_view view = s;
  if (view.starts_with('+')) view.remove_prefix(1);
  std::size_t length = 0;
  while (length < view.size() && !IsBlank(view[length]) && view[length] != ',') ++length;
  const std::string_view word = view.substr(0, length);
  if (word.empty()) return Read::NotANumber;
  // Letters other than an exponent's mark a word (nan, inf, a heading).
  for (char c : word) {
    // This checks the characters, not their order: "1-2" passes here and is refused below, where
    // the conversion stops at the "-".
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E')) {
      // Signs are dropped before comparing, so "-inf" is reported as not finite rather than as a
      // word.
      std::string lower;
      for (char l : word) {
        if (l != '+' && l != '-')
          lower += static_cast<char>(std::tolower(static_cast<unsigned char>(l)));
      }
      const bool nan_or_inf = lower == "nan" || lower == "inf" || lower == "infinity";
      return nan_or_inf ? Read::NotFinite : Read::NotANumber;
    }
  }
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (end != word.data() + word.size()) return Read::NotANumber;
  // from_chars leaves `value` unset when out of range, so strtod decides: 1e999 becomes infinity
  // and is refused below, 1e-999 becomes 0.
  if (ec == std::errc::result_out_of_range) {
    // Beyond double range: too large is no finite number, too small is 0,
    // as the command line takes such a number.
    value = std::strtod(std::string(word).c_str(), nullptr);
  } else if (ec != std::errc{}) {
    return Read::NotANumber;
  }
  if (!std::isfinite(value)) return Read::NotFinite;
  // Counted from the start of `s`, not of `word`, so a dropped "+" goes too: "+12,-80" loses three
  // characters and leaves ",-80".
  s.remove_prefix(static_cast<std::size_t>(word.data() + word.size() - s.data()));
  return Read::Number;
}

std::string Quoted(std::string_view line) {
  // A long line is shown by its start.
  constexpr std::size_t kShown = 40;
  std::string shown(line.substr(0, kShown));
  if (line.size() > kShown) shown += "...";
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
  }
  return "\"" + shown + "\"";
}

// The shortest text that reads back as the same double; 32 characters hold the longest one, so the
// result needs no error check.
std::string Number(double v) {
  char text[32];
  const auto r = std::to_chars(text, text + sizeof text, v);
  return std::string(text, r.ptr);
}

}  // namespace

std::variant<NoiseProfile, ProfileFileProblem> ParseNoiseProfile(std::string_view text) {
  if (text.size() > kMostProfileBytes) return ProfileFileProblem{0, "larger than 1 MiB"};
  NoiseProfile p;
  int line_number = 0;
  int first_line = 0;
  while (!text.empty()) {
    ++line_number;
    // A last line without a newline ends at the end of the text.
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    // Kept with its comment, so that messages quote the line as it stands in the file.
    const std::string_view whole = line;
    line = line.substr(0, std::min(line.find('#'), line.size()));
    SkipBlanks(line);
    if (line.empty()) continue;
    const auto bad = [&](const std::string& why) { return ProfileFileProblem{line_number, why}; };
    const std::string wanted = "wants an offset in Hz and a level in dBc/Hz, not " + Quoted(whole);
    double offset = 0;
    double level = 0;
    Read r = TakeNumber(line, offset);
    if (r == Read::NotFinite) return bad("an offset that is not a finite number: " + Quoted(whole));
    if (r != Read::Number) return bad(wanted);
    // The comma is optional, but at most one is taken: "10,,-80" fails at the level.
    SkipBlanks(line);
    if (!line.empty() && line.front() == ',') {
      line.remove_prefix(1);
      SkipBlanks(line);
    }
    r = TakeNumber(line, level);
    if (r == Read::NotFinite) return bad("a level that is not a finite number: " + Quoted(whole));
    if (r != Read::Number) return bad(wanted);
    SkipBlanks(line);
    if (!line.empty()) return bad(wanted);
    // An offset too small for a double, such as 1e-999, arrives as 0 and is refused here.
    if (!(offset > 0)) return bad("the offset " + Number(offset) + " Hz is not above 0");
    if (offset < kLeastProfileOffsetHz || offset > kMostProfileOffsetHz) {
      return bad("the offset " + Number(offset) + " Hz lies outside 1e-9 Hz to 1e15 Hz");
    }
    if (level < kLeastProfileDbc || level > kMostProfileDbc) {
      return bad("the level " + Number(level) + " dBc/Hz lies outside -500 to +300 dBc/Hz");
    }
    // Equal offsets are refused as well as falling ones.
    if (!p.offset_hz.empty() && !(offset > p.offset_hz.back())) {
      return bad("the offset " + Number(offset) + " Hz does not rise above " +
                 Number(p.offset_hz.back()) + " Hz of the point before");
    }
    // By the end of the text line_number has moved past trailing comments and blank lines, so the
    // first point's line is remembered for the message about a lone point.
    if (p.offset_hz.empty()) first_line = line_number;
    p.offset_hz.push_back(offset);
    p.dbc_per_hz.push_back(level);
  }
  if (p.offset_hz.empty()) return ProfileFileProblem{0, "no points (offset and level lines)"};
  if (p.offset_hz.size() == 1) {
    return ProfileFileProblem{first_line, "the only point: a profile needs at least two"};
  }
  return p;
}

std::variant<NoiseProfile, ProfileFileProblem> ReadNoiseProfile(const std::string& path) {
  // Opened without blocking, so that a FIFO cannot hold the program; then
  // only a regular file is read.
  const int fd = Sys().open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return ProfileFileProblem{0, std::string("cannot open: ") + std::strerror(errno)};
  struct stat st {};
  if (Sys().fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    Sys().close(fd);
    return ProfileFileProblem{0, "not a regular file"};
  }
  if (static_cast<std::uint64_t>(st.st_size) > kMostProfileBytes) {
    Sys().close(fd);
    return ProfileFileProblem{0, "larger than 1 MiB"};
  }
  std::string bytes;
  const bool read = ReadToEnd(fd, bytes, kMostProfileBytes);
  // Saved before close, which may overwrite errno.
  const int read_errno = errno;
  Sys().close(fd);
  if (!read) return ProfileFileProblem{0, std::string("cannot read: ") + std::strerror(read_errno)};
  return ParseNoiseProfile(bytes);
}

std::string ProfileProblemText(const std::string& path, const ProfileFileProblem& p) {
  const std::string name = ShowWord(path, kShownPathColumns);
  if (p.line > 0) return name + " line " + std::to_string(p.line) + ": " + p.problem;
  return name + ": " + p.problem;
}

}  // namespace morva
