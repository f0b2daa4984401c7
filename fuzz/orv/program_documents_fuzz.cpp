// A user-command, generator-settings or report-definition file as another
// program or a user left it in the shared folder: each reader ends with a
// value or its own refusal, and what it read, written and read again,
// writes the same file.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "app/core/ovdoc.h"
#include "fuzz_temp.h"

namespace {

constexpr char kName[] = "DOC";

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads `path` into a document and writes it under the shared folder,
// returning the written file's bytes; nothing when the reader refuses.
using TRewrite = std::function<std::string(const std::string& path)>;

void CheckRewrite(const std::string& path, const TRewrite& rewrite) {
  std::string first;
  try {
    first = rewrite(path);
  } catch (const std::runtime_error&) {
    return;
  }
  const std::string again = fuzz_support::WriteTempFile("again", reinterpret_cast<const uint8_t*>(first.data()),
                                                        first.size());
  if (rewrite(again) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string share = fuzz_support::TempFolder() + "/";
  const std::string path = fuzz_support::WriteTempFile("input", data, size);
  CheckRewrite(path, [&](const std::string& from) {
    WriteUserCommandDocument(share, kName, ReadUserCommandDocument(from));
    return FileBytes(UserCommandPath(share, kName));
  });
  CheckRewrite(path, [&](const std::string& from) {
    TXlsDefDocument doc = ReadXlsDefDocument(from);
    WriteXlsDefDocument(share, kName, doc);
    return FileBytes(ReportDefinitionPath(share, kName));
  });
  CheckRewrite(path, [&](const std::string& from) {
    TDataGenDocument doc;
    for (const char* column : {"A", "B", "COL1"}) {
      doc.Columns.emplace_back();
      doc.Columns.back().Name = column;
    }
    ReadDataGenDocument(from, doc);
    WriteDataGenDocument(share, kName, doc);
    return FileBytes(DataGenPath(share, kName));
  });
  return 0;
}
