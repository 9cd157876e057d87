// The seeds of the tracker listing and router description fuzz targets, replayed through their
// entry points under the sanitizers, with an empty input; the seeds read as they were written.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "../../fuzz/net_text_exercise.h"
#include "support/fuzz_seeds.h"

namespace {

std::string_view text_of(const fuzz_seed& s) {
  return {reinterpret_cast<const char*>(s.bytes.data()), s.bytes.size()};
}

TEST(NetTextCorpus, EverySeedReadsThroughTheFuzzEntryPoints) {
  const auto listings = fuzz_seeds("tracker_listing");
  const auto descriptions = fuzz_seeds("upnp_description");
  ASSERT_FALSE(listings.empty());
  ASSERT_FALSE(descriptions.empty());
  for (const auto& seed : listings) {
    SCOPED_TRACE(seed.name);
    net_text_fuzz::tracker_texts(text_of(seed));
    EXPECT_FALSE(net::parse_tracker_listing(text_of(seed)).empty());
  }
  for (const auto& seed : descriptions) {
    SCOPED_TRACE(seed.name);
    net_text_fuzz::router_description(text_of(seed));
    upnp_device_info d;
    upnp_manager::read_device_info(text_of(seed), d);
    EXPECT_FALSE(d.texts[upnp_device_info::friendly_name].empty());
  }
  net_text_fuzz::tracker_texts({});
  net_text_fuzz::router_description({});
}

}  // namespace
