#include "platform/machine/live/syslog_line.h"

#include <ctime>

namespace tov::machine::live {

namespace {

constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr int64_t kSecondsPerDay = 86400;
// The years tried for a time without one: the next (a clock ahead of ours
// on New Year's Eve) and back far enough for a 29 February.
constexpr int kYearsBack = 8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the line from left to right; every step checks what is left.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return at_ == text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[at_]; }
  std::string_view Rest() const { return text_.substr(at_); }

  bool Take(char c) {
    if (Peek() != c || AtEnd()) return false;
    ++at_;
    return true;
  }

  // Exactly `digits` decimal digits (or, with `up_to`, one to that many).
  std::optional<int> Number(size_t digits, bool up_to = false) {
    size_t start = at_;
    int value = 0;
    while (at_ - start < digits && !AtEnd() && IsDigit(text_[at_])) {
      value = value * 10 + (text_[at_] - '0');
      ++at_;
    }
    size_t taken = at_ - start;
    if (taken == 0 || (!up_to && taken != digits)) {
      at_ = start;
      return std::nullopt;
    }
    return value;
  }

  // The text up to the next blank (or the end), which must not be empty.
  std::optional<std::string_view> Word() {
    size_t end = text_.find(' ', at_);
    if (end == std::string_view::npos) end = text_.size();
    if (end == at_) return std::nullopt;
    std::string_view word = text_.substr(at_, end - at_);
    at_ = end;
    return word;
  }

  size_t Position() const { return at_; }
  void Reset(size_t at) { at_ = at; }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

bool IsLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

bool ValidClock(const SyslogTime& t) {
  return t.hour <= 23 && t.minute <= 59 && t.second <= 60;  // 60: a leap second
}

// "hh:mm:ss"
bool ReadClock(Cursor& c, SyslogTime& t) {
  std::optional<int> h = c.Number(2);
  if (!h || !c.Take(':')) return false;
  std::optional<int> m = c.Number(2);
  if (!m || !c.Take(':')) return false;
  std::optional<int> s = c.Number(2);
  if (!s) return false;
  t.hour = *h;
  t.minute = *m;
  t.second = *s;
  return ValidClock(t);
}

// "Mmm dd hh:mm:ss", the day padded with a blank or a zero, or not at all.
bool ReadRfc3164Time(Cursor& c, SyslogTime& t) {
  std::string_view rest = c.Rest();
  for (int month = 1; month <= 12; ++month) {
    if (rest.substr(0, 3) == kMonths[month - 1]) t.month = month;
  }
  if (t.month == 0) return false;
  c.Reset(c.Position() + 3);
  if (!c.Take(' ')) return false;
  c.Take(' ');
  std::optional<int> day = c.Number(2, true);
  if (!day || *day < 1 || *day > DaysInMonth(2000, t.month)) return false;  // 2000: a leap year
  t.day = *day;
  return c.Take(' ') && ReadClock(c, t);
}

// "YYYY-MM-DDThh:mm:ss[.fraction](Z|+hh:mm|-hh:mm)"
bool ReadRfc3339Time(Cursor& c, SyslogTime& t) {
  std::optional<int> year = c.Number(4);
  if (!year || !c.Take('-')) return false;
  std::optional<int> month = c.Number(2);
  if (!month || *month < 1 || *month > 12 || !c.Take('-')) return false;
  std::optional<int> day = c.Number(2);
  if (!day || *day < 1 || *day > DaysInMonth(*year, *month)) return false;
  if (!c.Take('T') && !c.Take('t')) return false;
  t.year = *year;
  t.month = *month;
  t.day = *day;
  if (!ReadClock(c, t)) return false;
  if (c.Take('.')) {
    if (!c.Number(9, true)) return false;  // a fraction of a second, at most nanoseconds
    while (IsDigit(c.Peek())) c.Reset(c.Position() + 1);
  }
  t.has_offset = true;
  if (c.Take('Z') || c.Take('z')) return true;
  int sign = c.Take('+') ? 1 : c.Take('-') ? -1 : 0;
  if (sign == 0) return false;
  std::optional<int> hours = c.Number(2);
  if (!hours || *hours > 23 || !c.Take(':')) return false;
  std::optional<int> minutes = c.Number(2);
  if (!minutes || *minutes > 59) return false;
  t.offset = sign * (*hours * 3600 + *minutes * 60);
  return true;
}

// "<PRI>": facility * 8 + severity, at most 191.
bool ReadPriority(Cursor& c, SyslogLine& out) {
  if (!c.Take('<')) return true;
  std::optional<int> pri = c.Number(3, true);
  if (!pri || *pri > 191 || !c.Take('>')) return false;
  out.facility = *pri / 8;
  out.severity = *pri % 8;
  return true;
}

std::string_view Nil(std::string_view field) { return field == "-" ? std::string_view() : field; }

// After the RFC 3164 header: "TAG[PID]: MSG" or "TAG: MSG"; a first word
// that ends in neither is no tag but the message itself.
void ReadTag(Cursor& c, SyslogLine& out) {
  std::string_view rest = c.Rest();
  size_t end = rest.find_first_of("[: ");
  out.message = rest;
  if (end == std::string_view::npos || end == 0 || rest[end] == ' ') return;
  size_t colon = end;
  if (rest[end] == '[') {
    size_t close = rest.find(']', end);
    if (close == std::string_view::npos || rest.substr(end + 1, close - end - 1).find(' ') !=
                                               std::string_view::npos) {
      return;
    }
    colon = close + 1;
  }
  if (colon >= rest.size() || rest[colon] != ':') return;
  out.program = rest.substr(0, end);
  size_t start = colon + 1;
  if (start < rest.size() && rest[start] == ' ') ++start;
  out.message = rest.substr(start);
}

// RFC 5424 structured data: "-", or one or more "[id param=\"value\" ...]"
// elements, where a value may hold an escaped quote or bracket.
bool SkipStructuredData(Cursor& c) {
  if (c.Take('-')) return true;
  if (c.Peek() != '[') return false;
  std::string_view rest = c.Rest();
  size_t i = 0;
  while (i < rest.size() && rest[i] == '[') {
    bool quoted = false;
    for (++i; i < rest.size(); ++i) {
      if (quoted && rest[i] == '\\') {
        ++i;
      } else if (rest[i] == '"') {
        quoted = !quoted;
      } else if (!quoted && rest[i] == ']') {
        break;
      }
    }
    if (i >= rest.size()) return false;  // an element that does not end
    ++i;
  }
  c.Reset(c.Position() + i);
  return true;
}

// "VERSION TIMESTAMP HOST APP PROCID MSGID SD [MSG]", after "<PRI>".
bool ReadRfc5424(Cursor& c, SyslogLine& out) {
  if (!c.Number(3, true) || !c.Take(' ')) return false;
  if (!ReadRfc3339Time(c, out.time) || !c.Take(' ')) return false;
  std::optional<std::string_view> host = c.Word();
  if (!host || !c.Take(' ')) return false;
  std::optional<std::string_view> app = c.Word();
  if (!app || !c.Take(' ') || !c.Word() || !c.Take(' ') || !c.Word() || !c.Take(' ')) return false;
  if (!SkipStructuredData(c)) return false;
  if (!c.AtEnd() && !c.Take(' ')) return false;
  out.host = Nil(*host);
  out.program = Nil(*app);
  out.message = c.Rest();
  if (out.message.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    out.message.remove_prefix(kByteOrderMark.size());
  }
  return true;
}

// Days from 1970-01-01 to the date (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t year_of_era = year - era * 400;
  int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The local time of this process's time zone in seconds since 1970.
std::optional<int64_t> LocalSeconds(int year, const SyslogTime& t) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  std::time_t seconds = std::mktime(&tm);
  if (seconds == static_cast<std::time_t>(-1)) return std::nullopt;  // also 1969: out of range anyway
  return static_cast<int64_t>(seconds);
}

std::optional<int64_t> InRecordRange(std::optional<int64_t> seconds) {
  if (!seconds || *seconds < 0 || *seconds > int64_t{0xFFFFFFFF}) return std::nullopt;
  return seconds;
}

}  // namespace

std::optional<SyslogLine> ParseSyslogLine(std::string_view line) {
  SyslogLine out;
  Cursor c(line);
  if (!ReadPriority(c, out)) return std::nullopt;
  size_t start = c.Position();
  if (out.facility >= 0 && IsDigit(c.Peek()) && ReadRfc5424(c, out)) return out;
  c.Reset(start);
  out.time = SyslogTime();
  if (!ReadRfc3339Time(c, out.time)) {
    c.Reset(start);
    out.time = SyslogTime();
    if (!ReadRfc3164Time(c, out.time)) return std::nullopt;
  }
  if (!c.Take(' ')) return std::nullopt;
  std::optional<std::string_view> host = c.Word();
  if (!host) return std::nullopt;
  out.host = *host;
  c.Take(' ');
  ReadTag(c, out);
  return out;
}

std::optional<int64_t> SyslogSeconds(const SyslogTime& time, int64_t now) {
  if (time.month < 1 || time.month > 12 || time.day < 1 || !ValidClock(time)) return std::nullopt;
  if (time.year != 0) {
    if (time.day > DaysInMonth(time.year, time.month)) return std::nullopt;
    if (!time.has_offset) return InRecordRange(LocalSeconds(time.year, time));
    int64_t days = DaysFromCivil(time.year, time.month, time.day);
    return InRecordRange(days * kSecondsPerDay + time.hour * 3600 + time.minute * 60 + time.second -
                         time.offset);
  }
  std::time_t clock = static_cast<std::time_t>(now);
  std::tm today{};
  if (localtime_r(&clock, &today) == nullptr) return std::nullopt;
  int this_year = today.tm_year + 1900;
  for (int year = this_year + 1; year >= this_year - kYearsBack; --year) {
    if (time.day > DaysInMonth(year, time.month)) continue;
    std::optional<int64_t> seconds = LocalSeconds(year, time);
    if (seconds && *seconds <= now + kSecondsPerDay) return InRecordRange(seconds);
  }
  return std::nullopt;
}

}  // namespace tov::machine::live
