/*
 * Supports the main window: reads the "/U=" logon switch from the command line and blanks its
 * password in place, builds the progress and object-count texts and the workbook save filter, and
 * reads and writes the main window's layout in the registry. TakeLogonSwitches parses before it
 * wipes, then keeps its result for TakenLogonSwitches, which is empty until it has run. Tool-bar
 * rectangles are stored as 16 bytes: four little-endian 32-bit values for left, top, right and
 * bottom.
 */
#include "app/core/fmaincore.h"

#include <algorithm>
#include <cstring>
#include <string_view>

std::string ExcelFileFilter;

// An empty ExcelFileFilter leaves only the all-files entry; otherwise both are joined with Qt's
// ";;" filter separator.
std::string ExcelSaveFilter() {
  constexpr const char* kAllFilesFilter = "すべてのファイル(*.*)";
  return ExcelFileFilter.empty() ? kAllFilesFilter : ExcelFileFilter + ";;" + kAllFilesFilter;
}

namespace {

constexpr const char* kLogonSwitch = "/U=";
constexpr size_t kLogonSwitchLength = 3;
constexpr const char* kEscHint = " [ESC]キーを押すと処理を中断";
constexpr int kRectBytes = 16;

// Shifting an unsigned copy keeps negative coordinates well defined; GetLE32 reverses it, so -1
// becomes FF FF FF FF and back.
void PutLE32(unsigned char* at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(v >> (8 * i));
}

int32_t GetLE32(const unsigned char* at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

// Only the first three characters are compared, upper-cased in ASCII, so "/u=" matches as well.
bool IsLogonSwitch(const std::string& arg) {
  if (arg.size() < kLogonSwitchLength) return false;
  std::string head = arg.substr(0, kLogonSwitchLength);
  std::transform(head.begin(), head.end(), head.begin(), [](char c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; });
  return head == kLogonSwitch;
}

std::optional<TLogonRequest>& TakenRequest() {
  static std::optional<TLogonRequest> request;
  return request;
}

// Where the password lies in the rest of a switch (after "/U="): from
// after the first "/" to the last "@", which begins the data source (a
// password may hold "@"), or to the end; empty when the switch has none.
struct TPasswordSpan {
  size_t From = std::string_view::npos;
  size_t To = std::string_view::npos;
};

// For "u/p@x@ds" the last '@' is at 5 and the slash at 1, so the span is 2 to 5 and the password
// is "p@x".
TPasswordSpan PasswordSpan(std::string_view rest) {
  const size_t at = rest.rfind('@');
  const size_t end = at == std::string_view::npos ? rest.size() : at;
  const size_t slash = rest.substr(0, end).find('/');
  if (slash == std::string_view::npos) return {};
  return {slash + 1, end};
}

// The argument's room is unchanged, so the process's argument area keeps
// its size.
void WipePassword(char* argument) {
  // For "/U=u/p@ds", the tail "@ds" moves onto the password and the freed byte is zeroed, leaving
  // "/U=u/@ds" in a buffer of the same length.
  const size_t length = std::strlen(argument);
  char* rest = argument + kLogonSwitchLength;
  const TPasswordSpan span = PasswordSpan(rest);
  if (span.From == std::string_view::npos) return;
  char* from = rest + span.From;
  char* to = rest + span.To;
  const size_t tail = static_cast<size_t>(argument + length - to);
  const size_t removed = static_cast<size_t>(to - from);
  std::memmove(from, to, tail);
  std::memset(from + tail, 0, removed);
}

}  // namespace

// Each switch resets the request, so the last one on the command line wins. Without a slash, the
// user runs to the last '@' or to the end; the data source is whatever follows the last '@'.
TLogonRequest ParseLogonSwitches(const std::vector<std::string>& arguments) {
  TLogonRequest logon;
  for (const auto& arg : arguments) {
    if (!IsLogonSwitch(arg)) continue;
    const std::string rest = arg.substr(kLogonSwitchLength);
    logon = {};
    const size_t at = rest.rfind('@');
    const TPasswordSpan span = PasswordSpan(rest);
    if (span.From == std::string::npos) {
      logon.User = rest.substr(0, at);
    } else {
      // span.From - 1 is the slash, so the user name stops just before it.
      logon.User = rest.substr(0, span.From - 1);
      logon.Password = rest.substr(span.From, span.To - span.From);
    }
    if (at != std::string::npos) logon.DataSource = rest.substr(at + 1);
  }
  return logon;
}

TLogonRequest TakeLogonSwitches(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  // Parsing must come first, because the wipe destroys the passwords it reads.
  const TLogonRequest request = ParseLogonSwitches(arguments);
  WipeLogonPasswords(argc, argv);
  TakenRequest() = request;
  return request;
}

void WipeLogonPasswords(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (IsLogonSwitch(argv[i])) WipePassword(argv[i]);
}

const std::optional<TLogonRequest>& TakenLogonSwitches() { return TakenRequest(); }

// (0,0) shows only the Esc hint. A total of 0 or less shows a running count, so (5,0) gives
// "5件処理中...". Otherwise (3,10) gives "3 / 10"; both are followed by the hint.
std::string ProgressText(int done, int total) {
  if (done == 0 && total == 0) return kEscHint;
  if (total <= 0) return std::to_string(done) + "件処理中..." + kEscHint;
  return std::to_string(done) + " / " + std::to_string(total) + kEscHint;
}

std::string ObjectCountText(int items, int selected) {
  if (selected == 0) return std::to_string(items) + "個のオブジェクトがあります。";
  return std::to_string(items) + "個中 " + std::to_string(selected) + "個のオブジェクトを選択中。";
}

// Keeps the size at least 1, and at most half the client height for top or bottom docking or half
// the width for left or right. For example, 500 at the bottom of a client 600 high becomes 300.
// Other alignments keep the size.
int32_t LimitWorkSpaceSize(int32_t size, int32_t align, int clientWidth, int clientHeight) {
  size = std::max(size, 1);
  if (align == kAlignTop || align == kAlignBottom) return std::min(size, clientHeight / 2);
  if (align == kAlignLeft || align == kAlignRight) return std::min(size, clientWidth / 2);
  return size;
}

// Starts from current, so values missing from the registry keep their present ones. A minimized
// state is read as normal. Bounds are read only in the normal state, so a maximized window keeps
// current's bounds, which then also limit WorkSpaceSize.
TMainLayout ReadMainLayout(const TovRegistry& reg, const TMainLayout& current) {
  TMainLayout l = current;
  l.WindowState = reg.ReadIntegerDef("WindowState", kWindowNormal);
  if (l.WindowState == kWindowMinimized) l.WindowState = kWindowNormal;
  if (l.WindowState == kWindowNormal) {
    const TWindowBounds bounds = ReadWindowBounds(reg, {current.Left, current.Top, current.Width, current.Height});
    l.Left = bounds.Left;
    l.Top = bounds.Top;
    l.Width = bounds.Width;
    l.Height = bounds.Height;
  }
  l.WorkSpace = reg.ReadBoolDef("WorkSpace", true);
  l.WorkSpaceStyle = reg.ReadIntegerDef("WorkSpaceStyle", 0);
  l.WorkSpaceAlign = reg.ReadIntegerDef("WorkSpaceAlign", kAlignBottom);
  l.WorkSpaceSize = LimitWorkSpaceSize(reg.ReadIntegerDef("WorkSpaceSize", current.WorkSpaceSize), l.WorkSpaceAlign,
                                       l.Width, l.Height);
  l.TaskBar = reg.ReadBoolDef("TaskBar", true);
  l.StatusBar = reg.ReadBoolDef("StatusBar", true);
  for (auto& bar : l.ToolBars) {
    const std::string rectName = bar.Name + "Rect";
    if (reg.ValueExists(rectName)) {
      // A shorter value replaces only the leading coordinates.
      unsigned char bytes[kRectBytes];
      PutLE32(bytes, bar.Rect.Left);
      PutLE32(bytes + 4, bar.Rect.Top);
      PutLE32(bytes + 8, bar.Rect.Right);
      PutLE32(bytes + 12, bar.Rect.Bottom);
      reg.ReadBinaryData(rectName, bytes, kRectBytes);
      bar.Rect = {GetLE32(bytes), GetLE32(bytes + 4), GetLE32(bytes + 8), GetLE32(bytes + 12)};
    }
    bar.Float = reg.ReadBoolDef(bar.Name + "Float", false);
    bar.Visible = reg.ReadBoolDef(bar.Name + "Visible", true);
  }
  return l;
}

// Bounds are written only in the normal state, so a maximized window leaves the last normal bounds
// stored. WorkSpaceSize is written only when the alignment lies between kAlignTop and kAlignRight.
void WriteMainLayout(TovRegistry& reg, const TMainLayout& l) {
  reg.WriteInteger("WindowState", l.WindowState);
  if (l.WindowState == kWindowNormal) {
    WriteWindowBounds(reg, {l.Left, l.Top, l.Width, l.Height});
  }
  reg.WriteBool("TaskBar", l.TaskBar);
  reg.WriteBool("StatusBar", l.StatusBar);
  reg.WriteBool("WorkSpace", l.WorkSpace);
  reg.WriteInteger("WorkSpaceStyle", l.WorkSpaceStyle);
  reg.WriteInteger("WorkSpaceAlign", l.WorkSpaceAlign);
  if (l.WorkSpaceAlign >= kAlignTop && l.WorkSpaceAlign <= kAlignRight) reg.WriteInteger("WorkSpaceSize", l.WorkSpaceSize);
  for (const auto& bar : l.ToolBars) {
    unsigned char bytes[kRectBytes];
    PutLE32(bytes, bar.Rect.Left);
    PutLE32(bytes + 4, bar.Rect.Top);
    PutLE32(bytes + 8, bar.Rect.Right);
    PutLE32(bytes + 12, bar.Rect.Bottom);
    reg.WriteBinaryData(bar.Name + "Rect", bytes, kRectBytes);
    reg.WriteBool(bar.Name + "Visible", bar.Visible);
    reg.WriteBool(bar.Name + "Float", bar.Float);
  }
}
