// The panel record's construction and teardown.
#include "panels/panel.h"

#include "panels/instrument.h"

panel::panel() { unbind_values(); }

panel::~panel() { unload(); }

void panel::delete_instruments() {
  for (instrument*& i : instruments) {
    delete i;
    i = nullptr;
  }
  instrument_count = 0;
}
