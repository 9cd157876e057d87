#include "panels/instrument_plugin_host.h"

#include <cstdlib>
#include <cstring>

#include "app/d3d_app.h"
#include "app/file_util.h"
#include "app/plain_name.h"
#include "platform/files.h"
#include "platform/helper_process.h"

std::string instrument_plugin::host_program;

void plugin_handover::set(std::string_view instrument_name, const panel_bindings* table) {
  std::size_t n = std::min(instrument_name.size(), name_capacity - 1);
  std::memcpy(name, instrument_name.data(), n);
  std::memset(name + n, 0, name_capacity - n);
  bindings = table;
}

namespace {

std::string real_path(const std::string& path) {
  char* r = realpath(path.c_str(), nullptr);
  if (!r) return {};
  std::string s = r;
  std::free(r);
  return s;
}

const panel_bindings& unbound_table() {
  static const panel_bindings table;
  return table;
}

}  // namespace

std::string find_plugin_library(std::string_view name, std::string& why) {
  if (!plain_component(name)) {
    why = "the name is not one plain folder name";
    return {};
  }
  std::string program_path = "instruments\\" + std::string(name) + "\\instrument64.so";
  g_file_util.redirect_to_vehicle_folder(program_path);
  std::optional<std::string> native = platform::find_path(program_path);
  if (!native) {
    why = "no library " + program_path;
    return {};
  }
  // Links may lead anywhere: the file they end at must lie in the program folder.
  std::string root = real_path("."), file = real_path(*native);
  if (root.empty() || file.empty() || file.compare(0, root.size() + 1, root + "/") != 0) {
    why = "the library " + program_path + " lies outside the program folder";
    return {};
  }
  return file;
}

instrument_plugin::instrument_plugin() = default;

instrument_plugin::~instrument_plugin() { unload(); }

bool instrument_plugin::load(const plugin_handover& from) {
  unload();
  name_.assign(from.name, strnlen(from.name, sizeof from.name));
  bindings_ = from.bindings;
  picture_.assign(static_cast<std::size_t>(width) * height, 0xFF000000u);
  updated_ = false;

  std::string why;
  std::string library = find_plugin_library(name_, why);
  if (library.empty()) {
    g_app.log_message("Instrument plug-in %s refused: %s", name_.c_str(), why.c_str());
    return false;
  }
  if (library.size() >= plugin_channel::path_capacity) {
    g_app.log_message("Instrument plug-in %s refused: the path is too long", name_.c_str());
    return false;
  }
  std::string program = host_program.empty() ? platform::path_beside_this_program("quelmar-instrument-host") : host_program;
  std::string error;
  helper_ = platform::helper_process::start(program, {}, sizeof(plugin_channel::shared_block), &error);
  if (!helper_) {
    stopped(error);
    return false;
  }
  auto* block = static_cast<plugin_channel::shared_block*>(helper_->shared());
  std::memcpy(block->library_path, library.c_str(), library.size() + 1);
  return call({plugin_channel::request_code::load}, start_timeout_ms);
}

bool instrument_plugin::call(plugin_channel::request r, int timeout_ms) {
  if (!helper_) return false;
  auto* block = static_cast<plugin_channel::shared_block*>(helper_->shared());
  plugin_channel::copy_values(bindings_ ? *bindings_ : unbound_table(), block->in);
  plugin_channel::answer a{};
  std::string why;
  // A helper that has gone fails the send; the answer's read then says how it ended.
  helper_->send(&r, sizeof r);
  if (!helper_->receive(&a, 1, timeout_ms, &why)) {
    stopped(why);
    return false;
  }
  using plugin_channel::answer;
  switch (a) {
    case answer::done:
      return true;
    case answer::load_failed:
      block->message[sizeof block->message - 1] = 0;
      stopped(block->message);
      return false;
    case answer::no_create:
      g_app.log_message("Instrument plug-in %s has no create_instrument: nothing of it is called", name_.c_str());
      helper_.reset();
      return false;
    default:
      stopped("unexpected answer");
      return false;
  }
}

void instrument_plugin::stopped(const std::string& reason) {
  g_app.log_message("Instrument plug-in %s stopped: %s", name_.c_str(), reason.c_str());
  helper_.reset();
}

void instrument_plugin::update() {
  if (!call({plugin_channel::request_code::update}, call_timeout_ms)) return;
  auto* block = static_cast<const plugin_channel::shared_block*>(helper_->shared());
  std::memcpy(picture_.data(), block->picture, sizeof block->picture);
  ++picture_version_;
}

void instrument_plugin::frame_update(std::int32_t now_ms) {
  if (!helper_) return;
  // By the absolute difference: a clock that jumped backwards updates too.
  if (updated_ && std::llabs(static_cast<long long>(now_ms) - last_update_ms_) < update_interval_ms) return;
  updated_ = true;
  last_update_ms_ = now_ms;
  update();
}

void instrument_plugin::pick(float x, float y) {
  call({plugin_channel::request_code::pick, plugin_channel::clamp_unit_interval(x), plugin_channel::clamp_unit_interval(y)},
       call_timeout_ms);
}

void instrument_plugin::move(float x, float y) {
  call({plugin_channel::request_code::move, plugin_channel::clamp_unit_interval(x), plugin_channel::clamp_unit_interval(y)},
       call_timeout_ms);
}

void instrument_plugin::unpick() { call({plugin_channel::request_code::unpick}, call_timeout_ms); }

void instrument_plugin::unload() {
  if (!helper_) return;
  // A helper that answered the close is ending: it gets the time of a call to finish (and, in
  // the sanitizer builds, to check itself for leaks) before it is killed.
  if (call({plugin_channel::request_code::close}, call_timeout_ms)) helper_->stop(call_timeout_ms);
  helper_.reset();
}
