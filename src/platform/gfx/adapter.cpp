#include "platform/gfx/gl_device.h"
#include "platform/gfx/record_device.h"

namespace gfx {

std::unique_ptr<adapter> create_adapter(backend kind) {
  return kind == backend::record ? make_record_adapter() : make_gl_adapter();
}

}  // namespace gfx
