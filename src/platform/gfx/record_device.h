// The record back end (see device.h).
#pragma once
#include <cstdarg>

#include "platform/gfx/device.h"

namespace gfx {

std::unique_ptr<adapter> make_record_adapter();

class record_device final : public device, public record_log {
 public:
  record_device(const present_params& params, std::uint32_t behavior, const record_adapter_config& config);

  result present(platform::wnd target) override;
  result read_back_buffer(std::vector<std::uint32_t>& argb, int& width, int& height) override;

  const std::vector<std::string>& log() const override { return log_; }
  void clear_log() override { log_.clear(); }

 protected:
  void trace(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
  result do_reset() override;
  result do_clear(std::uint32_t flags, std::uint32_t argb, float z, std::uint32_t stencil) override;
  result do_draw(const draw_call& call) override;
  std::shared_ptr<texture> make_texture(const texture_desc& desc) override;

 private:
  void size_back_buffer();

  std::vector<std::string> log_;
  std::vector<std::uint32_t> pixels_;
  int width_ = 0, height_ = 0;
  format unlockable_ = format::unknown;
};

}  // namespace gfx
