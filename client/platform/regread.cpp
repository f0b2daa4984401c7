/*
 * Reads the values of one key from a plain-text registry store whose path follows the XDG config
 * rules. The whole file is read, and its first line must be the header. After that, each key line
 * names a path of quoted parts, and the dword, sz or binary value lines after it belong to that
 * key. Any damaged line, a value before the first key, or a value named twice in the wanted key
 * makes reg_open_key fail as a whole. Names compare in any ASCII case through ini_same_name.
 */
#include "regread.h"

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "iniread.h"

namespace {

constexpr const char* kHeader = "# Tessavar registry store 1";
constexpr const char* kStoreFolder = "Tessavar";
constexpr const char* kUserFile = "current_user.registry";
constexpr const char* kMachineFile = "local_machine.registry";
constexpr const char* kDefaultConfigDirs = "/etc/xdg";
constexpr const char* kConfigUnderHome = "/.config";
constexpr uint64_t kMaxDword = 0xFFFFFFFFull;
constexpr int kHexBase = 16;
constexpr int kHexDigitValue = 10;
constexpr unsigned kByteBits = 8;
constexpr uint32_t kByteMask = 0xFF;
constexpr size_t kDwordBytes = 4;

std::string env_text(const char* name) {
  const char* v = getenv(name);
  return v != nullptr ? v : "";
}

// Gives the value 0 to 15 of one hex digit in either case, and -1 for any other character.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + kHexDigitValue;
  if (c >= 'A' && c <= 'F') return c - 'A' + kHexDigitValue;
  return -1;
}

// The tokens of one line: bare words and quoted texts. Any damage sets
// `bad`; the caller then gives the whole file up, as its writer would.
class line_reader {
 public:
  // The reader keeps a reference, so the line must outlive it; reg_open_key keeps it in a local
  // for the whole parse.
  explicit line_reader(const std::string& line) : line_(line) {}
  bool bad = false;

  bool at_end() {
    skip_blanks();
    return pos_ >= line_.size();
  }

  // Only a space ends a word, so a tab stays inside it; an empty word marks the line bad.
  std::string word() {
    skip_blanks();
    const size_t start = pos_;
    while (pos_ < line_.size() && line_[pos_] != ' ') ++pos_;
    if (start == pos_) bad = true;
    return line_.substr(start, pos_ - start);
  }

  // The escapes are \\, \", \r, \n, \t and \x followed by exactly two hex digits, so "a\x41"
  // yields "aA". Any other escape, a short \x, or a missing closing quote marks the line bad.
  std::string quoted() {
    std::string out;
    skip_blanks();
    if (pos_ >= line_.size() || line_[pos_] != '"') {
      bad = true;
      return out;
    }
    ++pos_;
    while (pos_ < line_.size()) {
      const char c = line_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= line_.size()) break;
      const char e = line_[pos_++];
      switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'x': {
          const int hi = pos_ + 1 < line_.size() ? hex_digit(line_[pos_]) : -1;
          const int lo = hi >= 0 ? hex_digit(line_[pos_ + 1]) : -1;
          if (lo < 0) {
            bad = true;
            return out;
          }
          out += static_cast<char>(hi * kHexBase + lo);
          pos_ += 2;
          break;
        }
        default:
          bad = true;
          return out;
      }
    }
    bad = true;  // not closed
    return out;
  }

 private:
  void skip_blanks() {
    while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
  }
  const std::string& line_;
  size_t pos_ = 0;
};

// Splits on backslashes and drops empty parts: "\Software\\App\" gives "Software" and "App".
std::vector<std::string> split_path(const char* path) {
  std::vector<std::string> parts;
  std::string cur;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += *p;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Reads one value line into `v`; false when the line is damaged.
bool parse_value(const std::string& kind, line_reader& in, reg_value* v) {
  v->name = in.quoted();
  if (kind == "dword") {
    v->type = reg_type::dword;
    const std::string digits = in.word();
    char* stop = nullptr;
    // strtoull accepts a leading minus and wraps it to a large value, hence the explicit '-' test;
    // the range check keeps the value within 32 bits.
    const unsigned long long n = strtoull(digits.c_str(), &stop, 10);
    if (digits.empty() || *stop != '\0' || digits[0] == '-' || n > kMaxDword) return false;
    v->data.clear();
    // The value is stored little-endian in four bytes: 258 becomes 02 01 00 00.
    for (size_t i = 0; i < kDwordBytes; ++i) v->data += static_cast<char>((n >> (kByteBits * i)) & kByteMask);
  } else if (kind == "sz") {
    v->type = reg_type::string;
    v->data = in.quoted();
  } else if (kind == "binary") {
    v->type = reg_type::binary;
    const std::string hex = in.quoted();
    // Each byte takes two hex digits: "0aFF" gives bytes 0x0A and 0xFF, and an odd length fails.
    if (hex.size() % 2 != 0) return false;
    v->data.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
      const int hi = hex_digit(hex[i]);
      const int lo = hex_digit(hex[i + 1]);
      if (hi < 0 || lo < 0) return false;
      v->data += static_cast<char>(hi * kHexBase + lo);
    }
  } else {
    return false;
  }
  return !in.bad && in.at_end();
}

}  // namespace

const reg_value* reg_key::find(const char* name) const {
  for (const reg_value& v : values) {
    if (ini_same_name(v.name, name)) return &v;
  }
  return nullptr;
}

// For the current user, XDG_CONFIG_HOME is used only when it is absolute, else HOME plus
// "/.config". For the machine, the result is the first absolute XDG_CONFIG_DIRS entry whose store
// file exists, else the first absolute entry, else /etc/xdg. With "rel:/a:/b" and only /b holding
// the file, the path is under /b; with neither holding it, the path is under /a.
std::string reg_store_path(reg_root root) {
  if (root == reg_root::current_user) {
    std::string base = env_text("XDG_CONFIG_HOME");
    if (base.empty() || base[0] != '/') base = env_text("HOME") + kConfigUnderHome;
    return base + "/" + kStoreFolder + "/" + kUserFile;
  }
  std::string dirs = env_text("XDG_CONFIG_DIRS");
  if (dirs.empty()) dirs = kDefaultConfigDirs;
  std::string first;
  size_t start = 0;
  // The <= lets an empty entry after a trailing ':' be visited; there end equals the size, so
  // start moves past it and the loop stops.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;
    const std::string path = dir + "/" + kStoreFolder + "/" + kMachineFile;
    if (first.empty()) first = path;
    if (access(path.c_str(), F_OK) == 0) return path;
  }
  return first.empty() ? std::string(kDefaultConfigDirs) + "/" + kStoreFolder + "/" + kMachineFile : first;
}

bool reg_open_key(reg_root root, const char* path, reg_key* out) {
  out->values.clear();
  std::ifstream file(reg_store_path(root), std::ios::binary);
  if (!file) return false;
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::vector<std::string> want = split_path(path);
  reg_key key;

  // found is set by any key line that the wanted path is a prefix of, so a parent of declared keys
  // opens with no values; in_key also needs the same length.
  bool found = false;
  bool in_key = false;     // the value lines that follow belong to the key
  bool any_key = false;
  bool header_seen = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!header_seen) {
      if (line != kHeader) return false;
      header_seen = true;
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    line_reader in(line);
    const std::string kind = in.word();
    if (kind == "key") {
      std::vector<std::string> parts;
      // At least one quoted part is read, so a key line never has zero parts and an empty wanted
      // path never sets in_key.
      do parts.push_back(in.quoted());
      while (!in.bad && !in.at_end());
      if (in.bad) return false;
      any_key = true;
      // A key line makes every key on its path exist.
      bool prefix = parts.size() >= want.size();
      for (size_t i = 0; prefix && i < want.size(); ++i) prefix = ini_same_name(parts[i], want[i]);
      found = found || prefix;
      in_key = prefix && parts.size() == want.size();
      continue;
    }
    if (!any_key) return false;
    reg_value v;
    // Values of other keys are parsed too, so damage anywhere fails the open, but only the wanted
    // key's values are kept.
    if (!parse_value(kind, in, &v)) return false;
    if (in_key) {
      if (key.find(v.name.c_str()) != nullptr) return false;  // named twice
      key.values.push_back(std::move(v));
    }
  }
  // An empty file never sees the header and fails here; on any failure out keeps the cleared value
  // list.
  if (!header_seen || !found) return false;
  *out = std::move(key);
  return true;
}
