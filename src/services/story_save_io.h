#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/async/task.h"

namespace zv {

// The story save folder's file layer. Names are plain file names inside the folder ("slot_3.json",
// ".demo_split_done"); the folder itself is "story_saves" beside the database folder. Every change
// goes through FileSystem::instance(); its refusals reach the caller as FileSystemError.

// Holds "<name>.bak", the last copy of <name> that read back as a save, and "<name>.corrupt", the
// last text of <name> that did not.
inline constexpr std::string_view kStoryBackupFolderName = ".backup";

// The folder's path, made with any missing parent folders. Fixes the database folder first when
// start-up has not yet done so.
std::filesystem::path _savesDir();

// The file's whole text, or none when there is no such file.
Task<std::optional<std::string>> readStorySave(std::string name);
// Replaces the file without ever leaving it half written: the text goes to "<name>.tmp", is flushed
// to the disk and renamed over the file. Before that the old file is kept in ".backup": as
// "<name>.bak" when it reads back as a save, else as "<name>.corrupt", so a damaged file never
// replaces the last good copy; a failure to keep it is ignored. A failure to write or rename is
// raised, and the file then still holds its old text. Writes of one name run one after another,
// in the order they were asked for.
Task<void> writeStorySave(std::string name, std::string text);
// Deletes the file when it exists; its backups stay.
Task<void> deleteStorySave(std::string name);
// The ".json" files directly in the folder (no folders), by name; empty when there is no folder.
Task<std::vector<std::string>> listStorySaveFiles();
// The text of "<name>.bak", or none when no good copy was kept.
Task<std::optional<std::string>> readStorySaveBackup(std::string name);

// ".backup/<name>.bak" and ".backup/<name>.corrupt", relative to the folder.
std::filesystem::path storySaveBackupPath(std::string_view name);
std::filesystem::path storySaveCorruptPath(std::string_view name);

}  // namespace zv
