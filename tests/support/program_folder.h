// The laid-out program folder (QUELMAR_RUNTIME_DIR) copied for a run of the program's own start-up,
// which writes its settings, log and last position where it runs.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>

// Everything of the runtime folder but the program, its log, its settings and its situations,
// copied into `to`; then the named files of its situations folder into `to`/situations. Empty
// when all was copied, else what failed.
std::string copy_program_folder(const std::filesystem::path& to, std::initializer_list<const char*> situation_files);
