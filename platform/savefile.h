// savefile: files replaced whole. The new bytes go to a temporary file
// beside the target that is renamed over it, so a reader sees the old file
// or the new one, never a part. A save cut short (a kill, a crash) leaves
// its temporary file behind; the next save of the same file removes it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Replaces `path` with `bytes`. `mode` gives the new file's permissions;
// without it the file keeps those it had, and a new one gets the default
// ones under the umask. Returns 0, or the errno of the step that failed
// (the old file then stays and the temporary file is gone).
// The temporary file is the user's alone (0600) from its first byte and
// gets the final permissions once written. A link at `path` is followed:
// the file it leads to is replaced (a document the user named).
int SaveFileWhole(const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);
// The same, raising the program's message with the system's reason when
// the save fails.
void WriteFileWhole(const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);
// "ファイル <path> に書き込めません。（<reason>）" for an errno.
std::string CannotWriteText(const std::string& path, int error);

// A work file of the program's own (a control file, a history entry, a
// script): replaced as SaveFileWhole does, with `mode` (0600 unless given),
// but never through a link: a link at `path` is refused with ELOOP and
// what it leads to stays as it was.
inline constexpr mode_t kPrivateFileMode = 0600;
int SaveWorkFile(const std::string& path, std::string_view bytes, mode_t mode = kPrivateFileMode);
// The same, raising the program's message with the system's reason when
// the save fails.
void WriteWorkFile(const std::string& path, std::string_view bytes, mode_t mode = kPrivateFileMode);

// The process's file-creation mask, read without changing it (0077, the
// strictest, when the system does not tell).
mode_t CurrentUmask();

}  // namespace platform
