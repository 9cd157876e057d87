// test_track: runs the scenarios of the test track and prints, for each, its track as CSV and a
// verdict per expectation. Exit code 0 when every expectation holds, 1 otherwise, 2 for a wrong
// command line.
//
//   test_track [--fixtures <folder holding "vehicles">] [--list] [scenario ...]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/d3d_app.h"
#include "track/track_runner.h"

namespace {

void usage() {
  std::fprintf(stderr, "usage: test_track [--fixtures <folder holding \"vehicles\">] [--list] [scenario ...]\n");
}

}  // namespace

int main(int argc, char** argv) {
  std::string fixtures = QUELMAR_FIXTURES;
  std::vector<std::string> wanted;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--fixtures") == 0 && i + 1 < argc) {
      fixtures = argv[++i];
    } else if (std::strcmp(argv[i], "--list") == 0) {
      list = true;
    } else if (argv[i][0] == '-') {
      usage();
      return 2;
    } else {
      wanted.emplace_back(argv[i]);
    }
  }
  // The log stays in memory; what a run logs is counted in its verdicts and shown below.
  g_app.log_file_name.clear();

  const std::vector<track::scenario> all = track::scenarios();
  if (list) {
    for (const track::scenario& s : all) std::printf("%s\n", s.name.c_str());
    return 0;
  }
  for (const std::string& name : wanted) {
    bool known = false;
    for (const track::scenario& s : all) known = known || s.name == name;
    if (!known) {
      std::fprintf(stderr, "test_track: no scenario \"%s\" (--list names them)\n", name.c_str());
      return 2;
    }
  }

  int failed = 0, runs = 0;
  for (const track::scenario& s : all) {
    if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), s.name) == wanted.end()) continue;
    const std::size_t log_before = g_app.log_text.size();
    const track::run_result r = track::run_scenario(s, fixtures);
    ++runs;
    std::printf("# %s (%s)\n%s", s.name.c_str(), s.folder.c_str(), r.csv().c_str());
    for (const track::verdict& v : r.verdicts)
      std::printf("%s %s: %.3f against %.3f\n", v.passed ? "PASS" : "FAIL", v.expectation.c_str(), v.measured,
                  v.bound);
    if (g_app.log_text.size() > log_before) std::printf("# log\n%s", g_app.log_text.c_str() + log_before);
    std::printf("%s %s\n\n", r.passed() ? "PASSED" : "FAILED", s.name.c_str());
    if (!r.passed()) ++failed;
  }
  std::printf("%d of %d scenarios passed\n", runs - failed, runs);
  return failed == 0 ? 0 : 1;
}
