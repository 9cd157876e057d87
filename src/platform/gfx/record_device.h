// The record back end (see device.h).
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/device.h"

namespace gfx {

std::unique_ptr<adapter> make_record_adapter();

class record_device final : public device, public record_log {
 public:
  record_device(const present_params& params, std::uint32_t behavior, const record_adapter_config& config);

  result present(platform::wnd target) override;
  result read_back_buffer(std::vector<std::uint32_t>& argb, int& width, int& height) override;

  // The lines are written when read: a frame of thousands of calls costs a copy of their
  // arguments, not their text, unless a test reads it.
  const std::vector<std::string>& log() const override;
  void clear_log() override;
  // The calls logged, without writing their lines.
  std::size_t call_count() const { return log_.size() + pending_.size(); }

 protected:
  void trace(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
  result do_reset() override;
  result do_clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) override;
  result do_draw(const draw_call& call) override;
  std::shared_ptr<texture> make_texture(const texture_desc& desc) override;

 private:
  void size_back_buffer();

  // A call not written yet: its format (a literal of the device, so it lives on) and where its
  // arguments lie in `arguments_`.
  struct pending_line {
    const char* fmt;
    std::size_t start;
  };
  mutable std::vector<std::string> log_;
  mutable std::vector<pending_line> pending_;
  mutable std::string arguments_;  // bytes, in the order of the formats' conversions
  std::vector<std::uint32_t> pixels_;
  int width_ = 0, height_ = 0;
  format unlockable_ = format::unknown;
};

}  // namespace gfx
