/*
 * Keeps registry-style keys and values in a text file per root, read at construction into a tree
 * of RegKey nodes whose subkeys are sorted and whose names compare without regard to ASCII case.
 * Registry objects resolve key paths against one RegStore per file path, cached in a static map;
 * reads walk the store's tree, and writes go through RegStore, which applies each RegChange to its
 * tree and queues it. Flush, under a folder lock, rereads the file as another copy may have left
 * it, replays the queued changes onto it, writes it whole and adopts the result. known_ holds the
 * values this copy last read or wrote, so a write that repeats one of them does not undo another
 * copy's newer value. A damaged file keeps what was read before the damage, is moved aside with a
 * warning, and is never written over.
 */
#include "platform/regstore.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dialogs.h"
#include "platform/folderlock.h"
#include "platform/folders.h"
#include "platform/savefile.h"

namespace platform {
namespace {

// Must be the file's first line exactly; Parse rejects any file whose first line differs.
constexpr const char* kHeader = "# Tessavar registry store 1";
constexpr const char* kStoreFolder = "Tessavar";
constexpr const char* kUserFile = "current_user.registry";
constexpr const char* kMachineFile = "local_machine.registry";
constexpr const char* kDamagedSuffix = ".damaged";
constexpr const char* kDefaultConfigDirs = "/etc/xdg";
// The largest number a dword record may hold; Parse rejects anything above it.
constexpr uint64_t kMaxDword = 0xFFFFFFFFull;
constexpr unsigned kMessageWarning = 0x30;  // MB_OK | MB_ICONWARNING
constexpr unsigned kMessageError = 0x10;    // MB_OK | MB_ICONERROR
// Used only for folders MakePrivateFolder creates; folders that already exist keep their modes.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

// Folds only a to z, so bytes of UTF-8 names compare exactly and names differing only in non-ASCII
// case stay distinct.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Writes a text that LineReader::Quoted reads back byte for byte: backslash, quote, CR, LF and TAB
// get letter escapes, other control bytes and DEL get \x with two lowercase hex digits, and bytes
// from 0x80 up pass unchanged. No raw LF is ever written, which keeps each record on one line.
std::string Quote(const std::string& s) {
  static const char* kHex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// Returns -1 for any non-hex character; callers test for a negative result.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the tokens of one line: quoted texts and bare words.
class LineReader {
 public:
  // Keeps a reference to the line, so the line must outlive the reader; tokens are separated by
  // spaces only, so a TAB belongs to a word.
  LineReader(const std::string& line, int number) : line_(line), number_(number) {}

  // Skips blanks first, so trailing spaces after the last token count as the end.
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= line_.size();
  }

  // Reads up to the next space, so quotes or backslashes inside a bare word are kept as they are;
  // an empty word fails.
  std::string Word() {
    SkipBlanks();
    const size_t start = pos_;
    while (pos_ < line_.size() && line_[pos_] != ' ') ++pos_;
    if (start == pos_) Fail("a word is missing");
    return line_.substr(start, pos_ - start);
  }

  // Undoes Quote: for example "a\x41\n" gives a, A and an LF. Any other escape letter, a cut
  // escape or a missing closing quote fails the line.
  std::string Quoted() {
    SkipBlanks();
    if (pos_ >= line_.size() || line_[pos_] != '"') Fail("a quoted text is missing");
    ++pos_;
    std::string out;
    while (true) {
      if (pos_ >= line_.size()) Fail("a quoted text is not closed");
      const char c = line_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= line_.size()) Fail("an escape is cut");
      const char e = line_[pos_++];
      switch (e) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'x': {
          // Both digits are checked to be present before either is read; hi is taken only when two
          // characters remain and lo only when hi is valid, so the single lo test covers every
          // failure.
          const int hi = pos_ + 1 < line_.size() ? HexDigit(line_[pos_]) : -1;
          const int lo = hi >= 0 ? HexDigit(line_[pos_ + 1]) : -1;
          if (lo < 0) Fail("a \\x escape is not two hex digits");
          out += static_cast<char>(hi * 16 + lo);
          pos_ += 2;
          break;
        }
        default: Fail("an unknown escape");
      }
    }
  }

  // Marked noreturn, so callers carry on past a failed check without testing a result.
  [[noreturn]] void Fail(const std::string& what) const {
    throw RegistryError("line " + std::to_string(number_) + ": " + what);
  }

 private:
  void SkipBlanks() {
    while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
  }
  const std::string& line_;
  int number_;
  size_t pos_ = 0;
};

// Lowercase, two digits per byte; Parse's binary reader also accepts uppercase digits.
std::string HexOf(const std::string& bytes) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

// Depth-first, a key before its subkeys, each key line carrying the full path so Parse needs no
// nesting. Empty keys still get a line and so survive a save. The root gets no line; Parse could
// never place values on it, since a value needs a key line first.
void WriteKey(const RegKey& key, std::vector<std::string>& path, std::string& out) {
  if (!path.empty()) {
    out += "key";
    for (const auto& p : path) out += " " + Quote(p);
    out += "\n";
    for (const auto& v : key.values) {
      switch (v.type) {
        case RegDataType::Dword: out += "dword " + Quote(v.name) + " " + std::to_string(v.dword) + "\n"; break;
        case RegDataType::String: out += "sz " + Quote(v.name) + " " + Quote(v.data) + "\n"; break;
        case RegDataType::Binary: out += "binary " + Quote(v.name) + " " + Quote(HexOf(v.data)) + "\n"; break;
        // Unknown values are left out of the text and so do not survive a save.
        case RegDataType::Unknown: break;
      }
    }
  }
  for (const auto& sub : key.subkeys) {
    // One path vector serves as a stack for the whole walk.
    path.push_back(sub->name);
    WriteKey(*sub, path, out);
    path.pop_back();
  }
}

std::string ReadErrorText(const std::string& name) { return "'" + name + "' のデータ型が正しくありません"; }

std::vector<std::string> SplitKeyPath(const std::string& key) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    if (end > start) parts.push_back(key.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

}  // namespace

// Counts the bytes of every part plus one separator between parts: {"ab", "c"} gives 2 + 1 + 1 =
// 4. An empty path fits. Parse enforces the same limits, so a tree kept within them can always be
// read back.
bool KeyPathFits(const std::vector<std::string>& path) {
  if (path.size() > kMaxKeyDepth) return false;
  size_t bytes = path.empty() ? 0 : path.size() - 1;
  for (const auto& part : path) bytes += part.size();
  return bytes <= kMaxKeyPathBytes;
}

// Equal length first, then byte by byte after ASCII folding.
bool SameRegName(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return UpperAscii(x) == UpperAscii(y); });
}

// Compares folded bytes as unsigned, so bytes from 0x80 up sort after all ASCII; AddSub keeps
// subkeys in this order.
bool RegNameLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(UpperAscii(x)) < static_cast<unsigned char>(UpperAscii(y));
  });
}

// Linear search; returns the first match under SameRegName.
RegKey* RegKey::Sub(const std::string& n) const {
  for (const auto& s : subkeys)
    if (SameRegName(s->name, n)) return s.get();
  return nullptr;
}

// An existing subkey is returned with its stored spelling kept. upper_bound needs subkeys already
// sorted by RegNameLess and puts the new key after any that order equal, keeping the order.
RegKey* RegKey::AddSub(const std::string& n) {
  if (RegKey* existing = Sub(n)) return existing;
  auto key = std::make_unique<RegKey>();
  key->name = n;
  auto at = std::upper_bound(subkeys.begin(), subkeys.end(), n,
                             [](const std::string& x, const std::unique_ptr<RegKey>& k) { return RegNameLess(x, k->name); });
  return subkeys.insert(at, std::move(key))->get();
}

// The unique_ptr destroys the whole removed subtree.
bool RegKey::RemoveSub(const std::string& n) {
  auto it = std::find_if(subkeys.begin(), subkeys.end(), [&](const auto& k) { return SameRegName(k->name, n); });
  if (it == subkeys.end()) return false;
  subkeys.erase(it);
  return true;
}

// Linear search; values stay in the order they were added, not sorted.
RegValue* RegKey::Value(const std::string& n) {
  for (auto& v : values)
    if (SameRegName(v.name, n)) return &v;
  return nullptr;
}

// The const overload reuses the non-const search; no value is changed through it.
const RegValue* RegKey::Value(const std::string& n) const { return const_cast<RegKey*>(this)->Value(n); }

// Loading happens here, so constructing a store over a damaged file can show a warning and, for a
// writable root, write a new file at once.
RegStore::RegStore(std::string path, bool readOnly) : path_(std::move(path)), readOnly_(readOnly) { Load(); }

std::string RegStore::Serialize() const { return Serialize(root_); }

// Static so that merged trees read from disk serialize the same way as this store's own tree.
std::string RegStore::Serialize(const RegKey& root) {
  std::string out = std::string(kHeader) + "\n";
  std::vector<std::string> path;
  WriteKey(root, path, out);
  return out;
}

// Keys and values are added to root line by line, so after a throw root holds everything read
// before the damaged line; Load relies on this. Lines are counted from 1 for messages.
void RegStore::Parse(const std::string& text, RegKey& root) {
  size_t pos = 0;
  int number = 0;
  RegKey* key = nullptr;
  bool headerSeen = false;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    // end + 1 may pass the end of the text, which ends the loop, so a final LF yields no extra
    // empty line.
    pos = end + 1;
    ++number;
    if (!headerSeen) {
      if (line != kHeader) throw RegistryError("line 1: not a registry store");
      headerSeen = true;
      continue;
    }
    // After the header, empty lines and lines starting with # are ignored.
    if (line.empty() || line[0] == '#') continue;
    LineReader in(line, number);
    const std::string kind = in.Word();
    if (kind == "key") {
      // The whole line is read before the key is made, so a damaged key
      // line adds nothing.
      std::vector<std::string> parts;
      size_t pathBytes = 0;
      do {
        parts.push_back(in.Quoted());
        // Each part after the first adds one separator byte, as KeyPathFits counts them.
        pathBytes += parts.back().size() + (parts.size() > 1 ? 1 : 0);
        // Checked after every part, so an oversized path fails before the rest of the line is
        // read.
        if (parts.size() > kMaxKeyDepth) in.Fail("a key nested deeper than " + std::to_string(kMaxKeyDepth) + " keys");
        if (pathBytes > kMaxKeyPathBytes)
          in.Fail("a key path longer than " + std::to_string(kMaxKeyPathBytes) + " bytes");
      } while (!in.AtEnd());
      // Every key line starts again from the root; a repeated key line reopens the existing key
      // and later values join it.
      key = &root;
      for (const auto& part : parts) key = key->AddSub(part);
      continue;
    }
    // A value line needs an earlier key line to belong to.
    if (!key) in.Fail("a value before the first key");
    RegValue value;
    value.name = in.Quoted();
    if (kind == "dword") {
      value.type = RegDataType::Dword;
      const std::string digits = in.Word();
      char* stop = nullptr;
      // Word never returns an empty text, so digits[0] exists. strtoull would wrap a leading
      // minus, so it is refused separately; an overflow returns the largest value and fails the
      // bound test: 4294967296 is refused.
      const unsigned long long n = std::strtoull(digits.c_str(), &stop, 10);
      if (*stop != '\0' || digits[0] == '-' || n > kMaxDword) in.Fail("a bad DWORD");
      value.dword = static_cast<uint32_t>(n);
    } else if (kind == "sz") {
      value.type = RegDataType::String;
      value.data = in.Quoted();
    } else if (kind == "binary") {
      value.type = RegDataType::Binary;
      const std::string hex = in.Quoted();
      // Two digits per byte, so an odd count cannot be a whole number of bytes.
      if (hex.size() % 2 != 0) in.Fail("an odd number of hex digits");
      for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) in.Fail("a bad hex digit");
        value.data += static_cast<char>(hi * 16 + lo);
      }
    } else {
      in.Fail("an unknown record \"" + kind + "\"");
    }
    // Exactly one value per line; anything after it fails.
    if (!in.AtEnd()) in.Fail("text after the value");
    // Names are compared ignoring ASCII case, so "A" and "a" in one key are also a duplicate.
    if (key->Value(value.name)) in.Fail("a value named twice");
    key->values.push_back(std::move(value));
  }
  // Reached by an empty text, which never sets headerSeen.
  if (!headerSeen) throw RegistryError("line 1: not a registry store");
}

namespace {

// An empty path returns the root; the first missing part returns null.
RegKey* FindKey(RegKey& root, const std::vector<std::string>& path) {
  RegKey* key = &root;
  for (const auto& part : path) {
    key = key->Sub(part);
    if (!key) return nullptr;
  }
  return key;
}

// Creates each missing part through AddSub, which keeps names already stored.
RegKey* MakeKey(RegKey& root, const std::vector<std::string>& path) {
  RegKey* key = &root;
  for (const auto& part : path) key = key->AddSub(part);
  return key;
}

// A change beneath a key that no file could hold is refused, not made.
void RequireFit(const std::vector<std::string>& path) {
  // Checked before any change is made, so a refused path leaves the tree and the queue untouched.
  if (!KeyPathFits(path)) throw RegistryError("キーの階層が深すぎるか、キーのパスが長すぎます");
}

// subkeys hold unique_ptr, so the tree must be copied node by node.
RegKey CopyOf(const RegKey& key) {
  RegKey copy;
  copy.name = key.name;
  copy.values = key.values;
  for (const auto& sub : key.subkeys) copy.subkeys.push_back(std::make_unique<RegKey>(CopyOf(*sub)));
  return copy;
}

const RegValue* FindValue(RegKey& root, const std::vector<std::string>& path, const std::string& name) {
  const RegKey* key = FindKey(root, path);
  return key ? key->Value(name) : nullptr;
}

// Compares every field whatever the type; the Registry builders leave unused fields at 0 or empty,
// so for their values this compares just the data.
bool SameData(const RegValue& a, const RegValue& b) {
  return a.type == b.type && a.dword == b.dword && a.data == b.data;
}

// kept chooses between telling the user the file is left untouched and naming where it was moved.
std::string DamageText(const std::string& path, const std::string& reason, bool kept, const std::string& aside) {
  std::string text = "設定ファイル「" + path + "」が壊れています。壊れた箇所より前の設定だけを読み込みました。\n";
  text += kept ? "このファイルはそのまま残し、設定は保存しません。\n" : "壊れたファイルは「" + aside + "」として残しました。\n";
  return text + "(" + reason + ")";
}

// Creates the folder and its missing parents, each private to the user.
void MakePrivateFolder(const std::string& folder) {
  // The search starts at index 1 so a leading slash makes no empty part; the last pass takes the
  // whole folder. For /home/u/cfg it makes /home, /home/u, then /home/u/cfg, accepting any that
  // already exist.
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST)
      throw RegistryError(part + ": " + std::strerror(errno));
    if (slash == std::string::npos) return;
  }
}

// A reader sees the old file or the new one, never a part.
void WriteAtomically(const std::string& path, const std::string& text) {
  // SaveFileWhole reports failure as an errno value, turned into text here.
  if (const int error = SaveFileWhole(path, text, kFileMode); error != 0) throw RegistryError(std::strerror(error));
}

std::string FolderOf(const std::string& path) { return path.substr(0, path.rfind('/')); }

}  // namespace

// The same change is applied to root_, to known_ and, at save, to the tree read from disk, so each
// case tolerates missing keys or values. FillValue sets a value only where none of that name
// exists yet, so a value another copy saved wins.
void RegStore::Apply(const RegChange& change, RegKey& root) {
  switch (change.kind) {
    case RegChange::Kind::CreateKey: MakeKey(root, change.path); return;
    case RegChange::Kind::DeleteKey: {
      // An empty path would be the root, which is never removed.
      if (change.path.empty()) return;
      std::vector<std::string> parentPath(change.path.begin(), change.path.end() - 1);
      if (RegKey* parent = FindKey(root, parentPath)) parent->RemoveSub(change.path.back());
      return;
    }
    case RegChange::Kind::FillValue:
      if (FindValue(root, change.path, change.value.name)) return;
      [[fallthrough]];
    case RegChange::Kind::SetValue: {
      RegKey* key = MakeKey(root, change.path);
      if (RegValue* v = key->Value(change.value.name)) {
        // The first spelling of a name stays.
        v->type = change.value.type;
        v->dword = change.value.dword;
        v->data = change.value.data;
      } else {
        key->values.push_back(change.value);
      }
      return;
    }
    case RegChange::Kind::DeleteValue: {
      RegKey* key = FindKey(root, change.path);
      if (!key) return;
      auto& values = key->values;
      // Removes every value matching the name under SameRegName.
      values.erase(std::remove_if(values.begin(), values.end(),
                                  [&](const RegValue& v) { return SameRegName(v.name, change.value.name); }),
                   values.end());
      return;
    }
  }
}

// Returns false when the key already exists, before the size check runs.
bool RegStore::CreateKey(const std::vector<std::string>& path) {
  if (FindKey(root_, path)) return false;
  RequireFit(path);
  RegChange change{RegChange::Kind::CreateKey, path, {}};
  Apply(change, root_);
  changes_.push_back(std::move(change));
  return true;
}

bool RegStore::DeleteKey(const std::vector<std::string>& path) {
  if (path.empty() || !FindKey(root_, path)) return false;
  RegChange change{RegChange::Kind::DeleteKey, path, {}};
  Apply(change, root_);
  // known_ loses the key too, so a later write of the same data is not taken as unchanged.
  Apply(change, known_);
  changes_.push_back(std::move(change));
  return true;
}

// The view may hold another copy's newer value, taken in at the last save:
// an unchanged write must not bring this copy's older one back.
void RegStore::SetValue(const std::vector<std::string>& path, RegValue value) {
  // Example: this copy read X=1 and writes X=1 again. If root_ still has an X, nothing is queued,
  // and a newer X taken in from disk stays. If X is gone, the change becomes FillValue, which at
  // save fills X only where the disk has none.
  RequireFit(path);
  RegChange change{RegChange::Kind::SetValue, path, std::move(value)};
  const RegValue* known = FindValue(known_, path, change.value.name);
  if (known && SameData(*known, change.value)) {
    if (FindValue(root_, path, change.value.name)) return;
    change.kind = RegChange::Kind::FillValue;
  } else {
    Apply(change, known_);
  }
  Apply(change, root_);
  changes_.push_back(std::move(change));
}

// Updates only known_; nothing is queued or saved. Paths too large to store are skipped, since
// RequireFit would refuse them anyway.
void RegStore::NoteRead(const std::vector<std::string>& path, RegValue value) {
  if (!KeyPathFits(path)) return;
  Apply(RegChange{RegChange::Kind::SetValue, path, std::move(value)}, known_);
}

bool RegStore::DeleteValue(const std::vector<std::string>& path, const std::string& name) {
  const RegKey* key = FindKey(root_, path);
  if (!key || !key->Value(name)) return false;
  // Only the name of the value matters for a delete.
  RegChange change{RegChange::Kind::DeleteValue, path, RegValue{name, RegDataType::Unknown, 0, {}}};
  Apply(change, root_);
  Apply(change, known_);
  changes_.push_back(std::move(change));
  return true;
}

// A damaged file keeps what was read before the damage; it is saved again
// at once so that a restart finds the same values.
void RegStore::Load() {
  QFile file(QString::fromStdString(path_));
  // A missing file leaves an empty tree; the file appears at the first save.
  if (!file.exists()) return;
  RegKey parsed;
  try {
    // Open and read errors are handled like damage, with whatever parsed holds, here nothing.
    if (!file.open(QIODevice::ReadOnly)) throw RegistryError(file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw RegistryError(file.errorString().toStdString());
    Parse(bytes.toStdString(), parsed);
    // root_ takes the tree only after the whole text parsed.
    root_ = std::move(parsed);
    known_ = CopyOf(root_);
  } catch (const RegistryError& e) {
    file.close();
    // parsed holds the lines read before the damage.
    root_ = std::move(parsed);
    known_ = CopyOf(root_);
    // With the damaged file moved aside, replaceAll_ makes Flush write the whole partial tree as
    // the new file. If the move failed, SetAside set keepFile_ and Flush saves nothing.
    if (SetAside(e.what(), true) && !readOnly_) {
      replaceAll_ = true;
      Flush();
    }
  }
}

// The file as another copy may have left it; a file damaged meanwhile is
// moved aside like one found at start, keeping what could be read.
RegKey RegStore::ReadFileForMerge() {
  RegKey disk;
  QFile file(QString::fromStdString(path_));
  if (!file.exists()) return disk;
  // Open and read errors propagate to Flush, which reports them; only a parse failure leads to
  // moving the file aside.
  if (!file.open(QIODevice::ReadOnly)) throw RegistryError(file.errorString().toStdString());
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) throw RegistryError(file.errorString().toStdString());
  file.close();
  try {
    Parse(bytes.toStdString(), disk);
  } catch (const RegistryError& e) {
    // If the file could not be moved, throwing stops Flush from writing over it. If it was moved,
    // disk holds what was read before the damage and the save writes a new file.
    if (!SetAside(e.what(), false)) throw RegistryError(e.what());
  }
  return disk;
}

// A damaged file is never thrown away: it is moved beside the new one, or,
// when that fails, left in place and never written over. True when it was
// moved aside (or, for a read-only root, simply not used further).
bool RegStore::SetAside(const std::string& reason, bool atLoad) {
  std::string text;
  bool moved = true;
  if (readOnly_) {
    text = "設定ファイル「" + path_ + "」が壊れています。壊れた箇所より前の設定だけを読み込みました。\n(" + reason + ")";
  } else {
    std::string aside = path_ + kDamagedSuffix;
    // Takes the first free name: the suffix alone, then the suffix with .1, .2 and so on.
    for (int n = 1; QFile::exists(QString::fromStdString(aside)); ++n)
      aside = path_ + kDamagedSuffix + "." + std::to_string(n);
    moved = QFile::rename(QString::fromStdString(path_), QString::fromStdString(aside));
    // Only at load is keepFile_ set; during a merge the throw in ReadFileForMerge stops the write
    // instead.
    if (!moved && atLoad) keepFile_ = true;
    text = DamageText(path_, reason, !moved, aside);
  }
  MessageRequest request{QCoreApplication::applicationName().toStdString(), text, kMessageWarning, {}};
  Dialogs().ShowMessage(request);
  return moved;
}

void RegStore::ReportSaveFailure(const std::string& reason) {
  // Shown once per store, however many saves fail.
  if (failureShown_) return;
  failureShown_ = true;
  MessageRequest request{QCoreApplication::applicationName().toStdString(),
                         "設定ファイル「" + path_ + "」を保存できません。\n(" + reason + ")", kMessageError, {}};
  try {
    Dialogs().ShowMessage(request);
  } catch (...) {
    // Nothing is left to tell; the changes stay pending for the next save.
  }
}

bool RegStore::Release() noexcept {
  // holds_ never goes below zero; the store is flushed once the last hold is released.
  if (holds_ > 0) --holds_;
  return Flush();
}

bool RegStore::Flush() noexcept {
  // Returns true when there is nothing to save or a hold defers the save.
  if (!Dirty() || holds_ > 0) return true;
  if (keepFile_) {
    // The user was told at load that this run saves nothing over the file.
    changes_.clear();
    replaceAll_ = false;
    return true;
  }
  try {
    // A read-only root takes the same failure path as any other error, so pending changes are
    // reported and kept.
    if (readOnly_) throw RegistryError("読み取り専用です");
    const std::string folder = FolderOf(path_);
    MakePrivateFolder(folder);
    // The folder must exist before it can be locked; the lock is held from the read of the file
    // through the write.
    FolderLock lock(folder);
    if (replaceAll_) {
      WriteAtomically(path_, Serialize(root_));
    } else {
      RegKey merged = ReadFileForMerge();
      // Queued changes are replayed in the order they were made.
      for (const RegChange& change : changes_) Apply(change, merged);
      WriteAtomically(path_, Serialize(merged));
      // root_ takes in what other copies saved; on any failure root_ and changes_ stay as they
      // were, and the next Flush tries again.
      root_ = std::move(merged);
    }
    changes_.clear();
    replaceAll_ = false;
    return true;
  } catch (const std::exception& e) {
    ReportSaveFailure(e.what());
    return false;
  }
}

std::string UserStorePath() {
  return ConfigHome() + "/" + kStoreFolder + "/" + kUserFile;
}

std::string MachineStorePath() {
  // Entries are separated by colons; empty and relative entries are skipped. With rel:/a:/b and
  // only /b holding the file, /b is used; with none holding it, /a is used; with no absolute entry
  // at all, /etc/xdg.
  std::string dirs = EnvironmentVariable("XDG_CONFIG_DIRS");
  if (dirs.empty()) dirs = kDefaultConfigDirs;
  std::string first;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    start = end + 1;
    if (dir.empty() || dir[0] != '/') continue;
    const std::string path = dir + "/" + kStoreFolder + "/" + kMachineFile;
    if (first.empty()) first = path;
    if (QFile::exists(QString::fromStdString(path))) return path;
  }
  return first.empty() ? std::string(kDefaultConfigDirs) + "/" + kStoreFolder + "/" + kMachineFile : first;
}

namespace {
std::map<std::string, std::shared_ptr<RegStore>>& Stores() {
  // Built on first use and shared by every SharedStorePtr call.
  static std::map<std::string, std::shared_ptr<RegStore>> stores;
  return stores;
}
}  // namespace

std::shared_ptr<RegStore> SharedStorePtr(RegRoot root) {
  const bool machine = root == RegRoot::LocalMachine;
  // The path is worked out on every call, so a changed environment can lead to a different store.
  const std::string path = machine ? MachineStorePath() : UserStorePath();
  auto& slot = Stores()[path];
  // LocalMachine stores are opened read-only.
  if (!slot) slot = std::make_shared<RegStore>(path, machine);
  return slot;
}

RegStore& SharedStore(RegRoot root) { return *SharedStorePtr(root); }

// Only the map's references are dropped; Registry objects holding store_ keep their store alive.
void ForgetSharedStores() { Stores().clear(); }

Registry::Registry(RegRoot root) : root_(root) {}

// Closing flushes any changes to the store this object had open.
Registry::~Registry() { CloseKey(); }

// A leading backslash makes the path absolute; otherwise it extends current_, which is empty while
// no key is open. With current_ {A}, B\C gives A, B, C and \B gives B.
std::vector<std::string> Registry::Resolve(const std::string& key) const {
  std::vector<std::string> path;
  if (key.empty() || key[0] != '\\') path = current_;
  for (auto& part : SplitKeyPath(key)) path.push_back(std::move(part));
  return path;
}

// Walks the tree again on every call, so a key deleted meanwhile yields null.
const RegKey* Registry::Current() const {
  if (!open_ || !store_) return nullptr;
  const RegKey* key = &store_->Root();
  for (const auto& part : current_) {
    key = key->Sub(part);
    if (!key) return nullptr;
  }
  return key;
}

bool Registry::OpenKey(const std::string& key, bool canCreate) {
  // Resolved before CloseKey, which clears current_ that a relative key builds on.
  const auto path = Resolve(key);
  CloseKey();
  // asked_ stays set even when opening fails, so reads through a missing key are still noted in
  // known_.
  asked_ = path;
  auto store = SharedStorePtr(root_);
  const RegKey* node = &store->Root();
  for (const auto& part : path) {
    node = node->Sub(part);
    if (!node) break;
  }
  if (!node) {
    // KeyPathFits is checked first, so the CreateKey below never throws from RequireFit.
    if (!canCreate || store->ReadOnly() || !KeyPathFits(path)) return false;
    store->CreateKey(path);
  }
  readOnlyKey_ = store->ReadOnly();
  store_ = std::move(store);
  current_ = path;
  open_ = true;
  return true;
}

bool Registry::OpenKeyReadOnly(const std::string& key) {
  if (!OpenKey(key, false)) return false;
  readOnlyKey_ = true;
  return true;
}

void Registry::CloseKey() noexcept {
  const bool wasOpen = open_;
  open_ = false;
  readOnlyKey_ = false;
  current_.clear();
  asked_.reset();
  // store_ is emptied before the flush, so the object is closed whatever Flush does.
  auto store = std::move(store_);
  store_.reset();
  if (wasOpen && store) store->Flush();
}

std::string Registry::CurrentPath() const {
  std::string path;
  // Parts joined with backslashes, without a leading one.
  for (const auto& part : current_) path += (path.empty() ? "" : "\\") + part;
  return path;
}

// Works without an open key, through the shared store of this root.
bool Registry::KeyExists(const std::string& key) {
  const RegKey* node = &SharedStore(root_).Root();
  for (const auto& part : Resolve(key)) {
    node = node->Sub(part);
    if (!node) return false;
  }
  return true;
}

bool Registry::CreateKey(const std::string& key) {
  RegStore& store = SharedStore(root_);
  const auto path = Resolve(key);
  if (store.ReadOnly() || !KeyPathFits(path)) return false;
  store.CreateKey(path);
  // With a key open, the change waits for CloseKey to be flushed.
  if (!open_) store.Flush();
  return true;
}

bool Registry::DeleteKey(const std::string& key) {
  RegStore& store = SharedStore(root_);
  if (store.ReadOnly()) return false;
  if (!store.DeleteKey(Resolve(key))) return false;
  if (!open_) store.Flush();
  return true;
}

// Names come in RegNameLess order, as AddSub keeps them.
std::vector<std::string> Registry::GetKeyNames() const {
  std::vector<std::string> names;
  if (const RegKey* key = Current())
    for (const auto& sub : key->subkeys) names.push_back(sub->name);
  return names;
}

std::vector<std::string> Registry::GetValueNames() const {
  std::vector<std::string> names;
  // Names come in the order the values were added.
  if (const RegKey* key = Current())
    for (const auto& v : key->values) names.push_back(v.name);
  return names;
}

bool Registry::HasSubKeys() const {
  const RegKey* key = Current();
  return key && !key->subkeys.empty();
}

bool Registry::ValueExists(const std::string& name) const {
  const RegKey* key = Current();
  return key && key->Value(name);
}

bool Registry::DeleteValue(const std::string& name) {
  if (!Current() || readOnlyKey_) return false;
  return store_->DeleteValue(current_, name);
}

RegDataType Registry::GetDataType(const std::string& name) const {
  const RegKey* key = Current();
  const RegValue* v = key ? key->Value(name) : nullptr;
  return v ? v->type : RegDataType::Unknown;
}

// -1 when the value is missing. A string counts one byte more than its data: "abc" gives 4.
int Registry::GetDataSize(const std::string& name) const {
  const RegKey* key = Current();
  const RegValue* v = key ? key->Value(name) : nullptr;
  if (!v) return -1;
  switch (v->type) {
    case RegDataType::Dword: return sizeof(uint32_t);
    case RegDataType::String: return static_cast<int>(v->data.size()) + 1;  // with its NUL, as the registry counts
    default: return static_cast<int>(v->data.size());
  }
}

const RegValue& Registry::ValueForRead(const std::string& name) const {
  const RegKey* key = Current();
  const RegValue* v = key ? key->Value(name) : nullptr;
  // A missing value gets the same message as a value of the wrong type.
  if (!v) throw RegistryError(ReadErrorText(name));
  return *v;
}

void Registry::NoteRead(RegValue value) const {
  // Uses asked_, not current_, so the path is known even when the key was missing; without an open
  // store the shared one is used.
  if (!asked_) return;
  (store_ ? *store_ : SharedStore(root_)).NoteRead(*asked_, std::move(value));
}

void Registry::StoreValue(const std::string& name, RegValue value) {
  if (!Current() || readOnlyKey_) throw RegistryError("'" + name + "' を書き込めません");
  // The given name overrides any name already set in value.
  value.name = name;
  store_->SetValue(current_, std::move(value));
}

int32_t Registry::ReadInteger(const std::string& name) const {
  const RegValue& v = ValueForRead(name);
  if (v.type != RegDataType::Dword) throw RegistryError(ReadErrorText(name));
  // Noted only after the type check, so a mistyped value never enters known_.
  NoteRead(v);
  // The stored bits are read as signed: 4294967295 gives -1.
  return static_cast<int32_t>(v.dword);
}

bool Registry::ReadBool(const std::string& name) const { return ReadInteger(name) != 0; }

std::string Registry::ReadString(const std::string& name) const {
  const RegKey* key = Current();
  const RegValue* v = key ? key->Value(name) : nullptr;
  if (!v) {
    // A missing value reads as empty and is noted as an empty string, so a later WriteString of ""
    // becomes FillValue rather than a set.
    NoteRead(StringValue(name, {}));
    return {};
  }
  if (v->type != RegDataType::String) throw RegistryError(ReadErrorText(name));
  NoteRead(*v);
  return v->data;
}

double Registry::ReadFloat(const std::string& name) const {
  const RegValue& v = ValueForRead(name);
  // Only a binary value of exactly sizeof(double) bytes is accepted; the bytes are copied in host
  // order.
  if (v.type != RegDataType::Binary || v.data.size() != sizeof(double)) throw RegistryError(ReadErrorText(name));
  double d = 0;
  std::memcpy(&d, v.data.data(), sizeof d);
  NoteRead(v);
  return d;
}

int Registry::ReadBinaryData(const std::string& name, void* buffer, int size) const {
  const RegValue& v = ValueForRead(name);
  // Data larger than the buffer is refused rather than cut; the return value is the byte count
  // copied.
  if (v.type != RegDataType::Binary || static_cast<int>(v.data.size()) > size) throw RegistryError(ReadErrorText(name));
  std::memcpy(buffer, v.data.data(), v.data.size());
  NoteRead(v);
  return static_cast<int>(v.data.size());
}

RegValue Registry::DwordValue(const std::string& name, int32_t value) {
  // The bit pattern is kept: -1 is stored as 4294967295.
  return RegValue{name, RegDataType::Dword, static_cast<uint32_t>(value), {}};
}

RegValue Registry::StringValue(const std::string& name, const std::string& value) {
  return RegValue{name, RegDataType::String, 0, value};
}

RegValue Registry::BinaryValue(const std::string& name, const void* buffer, int size) {
  return RegValue{name, RegDataType::Binary, 0,
                  std::string(static_cast<const char*>(buffer), static_cast<size_t>(size))};
}

void Registry::WriteInteger(const std::string& name, int32_t value) { StoreValue(name, DwordValue(name, value)); }

// Stored as the dword 1 or 0; ReadBool takes any nonzero as true.
void Registry::WriteBool(const std::string& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void Registry::WriteString(const std::string& name, const std::string& value) {
  StoreValue(name, StringValue(name, value));
}

// The raw bytes of the double are stored as binary, the form ReadFloat expects.
void Registry::WriteFloat(const std::string& name, double value) { WriteBinaryData(name, &value, sizeof value); }

void Registry::WriteBinaryData(const std::string& name, const void* buffer, int size) {
  StoreValue(name, BinaryValue(name, buffer, size));
}

}  // namespace platform
