#pragma once

// File and path helpers of the program. Paths use "/" as separator and are built from the
// program folder by the callers. None of these reports an error: see each function.

#include <string>

namespace lokmar {

// Sends the files or folders to the desktop trash, silently. The list ends at the first empty
// path. A path that does not exist, or a refused move, changes nothing.
void DeleteFiles(const std::string& path1, const std::string& path2 = "",
                 const std::string& path3 = "");

// Moves a file or folder; into destination when that is an existing folder. Across file
// systems it copies and then removes the source. An existing destination file is never
// replaced, and a failed move changes nothing.
void MoveFileOrFolder(const std::string& source, const std::string& destination);

// Moves the file source to target, replacing a file of that name there in one rename, so the
// target's folder holds the old file or the new one and never neither; nothing goes to a trash.
// Across file systems the file is first copied beside target under a temporary name (and
// flushed to disk). False, with source left as it was and target unchanged, when it cannot.
bool ReplaceFileByMove(const std::string& source, const std::string& target);

// Creates every missing folder of path up to its last "/" ("/a/b/" and "/a/b/x.ini" both
// create /a and /a/b). Errors are ignored; the current folder is never changed.
void MakeDirPath(const std::string& path);

// True when a file exists at path; with orFolder, also when a folder exists there.
bool FileExists(const std::string& path, bool orFolder = false);

// The part after the last "/" (the whole text when there is none; "" when path ends in "/").
std::string GetFileNameFromPath(const std::string& path);

// The path up to and including its last "/" ("" when it holds none).
std::string GetFolderFromPath(const std::string& path);

// The whole text file with every line, the last one too, followed by CR LF; "" when the file
// is missing or unreadable.
std::string ReadTextFile(const std::string& path);

// Creates or replaces the file with exactly text (atomically); false when it cannot.
bool WriteTextFile(const std::string& path, const std::string& text);

} // namespace lokmar
