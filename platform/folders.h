// Where the platform keeps the folders that orv's settings and documents
// live in, by the XDG rules. Each routine returns an absolute path without a
// final "/", or an empty text when the environment names no such folder.
#pragma once

#include <string>

struct stat;

namespace platform {

// An environment variable's value; empty when it is not set.
std::string EnvironmentVariable(const char* name);
// The full path of the running executable.
std::string ExecutablePath();
// The user's documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR
// line of $XDG_CONFIG_HOME/user-dirs.dirs, else $HOME/Documents.
std::string DocumentsFolder();
// The shared data folder: $XDG_DATA_HOME, else $HOME/.local/share.
std::string SharedDataFolder();
// The user's configuration folder: $XDG_CONFIG_HOME, else $HOME/.config,
// else the .config folder of the account's home directory.
std::string ConfigHome();
// Creates a folder with its missing parents; false when that fails.
bool CreateFolder(const std::string& path);
// A folder of the program's own (the shared data folder, the work folder,
// the source history): missing folders of the path are created 0700, and
// the folder itself, when the user owns it and others may enter it, is
// tightened to 0700. A folder another account owns, one that others may
// write to (they may have put files in it), a link and a file are refused.
// The folder is judged on its opened descriptor, not on its name. A
// refusal raises std::runtime_error with the program's message.
void RequirePrivateFolder(const std::string& path);
// The same for a caller that words the refusal itself: false when refused.
bool CreatePrivateFolder(const std::string& path);
// A private folder that the program makes folders and runs files in (the
// work folder): RequirePrivateFolder's rules, and before anything is made,
// no folder above it that another account could change: one others may
// write to without the sticky bit, or one of another account (the system's
// own excepted). A refusal raises std::runtime_error naming that folder.
void RequireUnsharedFolder(const std::string& path);
// True when a file or folder, as opened, is the user's own and nobody else
// can write it.
bool OwnedByUserAlone(const struct stat& st);

}  // namespace platform
