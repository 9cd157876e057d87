// Benchmark entry: the program's exit log is not written by benchmark runs.
#include <benchmark/benchmark.h>

#include "app/d3d_app.h"

int main(int argc, char** argv) {
  g_app.log_file_name.clear();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
