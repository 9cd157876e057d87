// Pieces of the situation file that both writers (the record's and the scene's) put out alike.
#pragma once
#include <string>
#include <string_view>

namespace situation_text {

// One printf-formatted line (C locale, at most 255 characters) ended by CR LF.
void line(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Whether the reader takes a name back from its line: a line holding "//" is a comment and the
// first line holding "@" ends the data. The writers refuse to write a file with such a name.
bool name_reads_back(std::string_view name);
// The log line of such a refusal.
void log_unwritable_name(const std::string& path, const std::string& name);
// The empty line, the header comment and an empty line.
void header(std::string& out);
// The "@" line and the free text: the notes as given (line ends made CR LF), or "Saved in the
// <scenery> scenery" ("global" without one) and an empty line.
void description(std::string& out, const char* notes, const std::string& scenery);
// The picture beside a situation file: its ".txt" ending (any case) becomes ".jpg"; a name
// without that ending gets ".jpg" added, so the picture never replaces the text.
std::string picture_path(const std::string& path);

}  // namespace situation_text
