#include <unistd.h>

#include <cstdio>

#include "platform/file_io.h"
#include "program/program.h"

int main() {
  // The program works in its executable's folder, where its content lies.
  std::string folder = platform::executable_folder();
  if (!folder.empty() && chdir(folder.c_str()) != 0) std::perror("chdir");
  return run_program();
}
