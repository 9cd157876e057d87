// The desktop's own file chooser (zenity), run as a program of its own with an argument vector
// (no shell reads the names) while the caller waits, as for a system message box. Where zenity
// is not installed the caller offers its in-program list instead.
#pragma once
#include <optional>
#include <string>

namespace platform {

// Whether the chooser program is found on the PATH.
bool file_dialog_available();
// The chosen file's native path; nothing when cancelled, when the chooser is missing or fails.
// `folder` is a native folder the chooser starts in, `file_name` the name it proposes.
std::optional<std::string> choose_file(const std::string& title, const std::string& folder,
                                       const std::string& file_name, bool save);

}  // namespace platform
