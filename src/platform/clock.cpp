#include "platform/clock.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <thread>

namespace platform {

namespace {
const auto program_start = std::chrono::steady_clock::now();
}

std::int32_t tick_ms() {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - program_start).count();
  return static_cast<std::int32_t>(ms & 0x7FFFFFFF);
}

void sleep_ms(int ms) {
  if (ms <= 0)
    std::this_thread::yield();
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

civil_time local_time() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

civil_time utc_time() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  gmtime_r(&now, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

bool lower_this_thread_priority() {
  // On Linux the nice value belongs to the thread: this one alone steps back (never forward:
  // a program started lower stays as low).
  constexpr int background = 10;
  const auto self = static_cast<id_t>(::gettid());
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, self);
  if (errno != 0) return false;
  return now >= background || ::setpriority(PRIO_PROCESS, self, background) == 0;
}

void name_this_thread(const char* name) {
  // The system takes at most 15 characters and refuses longer names outright.
  const std::string cut = std::string(name).substr(0, 15);
  pthread_setname_np(pthread_self(), cut.c_str());
}

}  // namespace platform
