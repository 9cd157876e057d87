// The NMEA output of a scene of three vessels, read on 127.0.0.1 and handed to two decoders
// that chart programs are built on: gpsd's gpsdecode and libais. What they decode agrees, within
// what the sentences print, with the vessels as the scene holds them, and neither refuses a line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/nmea_decoders.h"
#include "support/nmea_scene_fixture.h"

namespace {

struct placed {
  float east, north;
  vec3 velocity;
  double knots() const { return std::hypot(velocity.x, velocity.z) * 1.945; }
  double course() const {
    const double c = std::atan2(velocity.x, velocity.z) * 57.29578;
    return c < 0 ? c + 360 : c;
  }
};

// South of the equator and west of Greenwich: every hemisphere letter and sign in play.
const placed own{-40.0515f, -12.3456f, {2, 0, 3}};
const placed others[2] = {{-40.047f, -12.34f, {-1.5f, 0, 0.8f}}, {-40.06f, -12.35f, {0, 0, -6}}};
const char* const other_names[2] = {"SLOOP", "HARBOUR TANKER OF T"};  // the second cut to 19

class NmeaDecoders : public nmea_scene_test {
 protected:
  void SetUp() override {
    nmea_scene_test::SetUp();
    add({"launch", "sloop", "tanker"});
    std::snprintf(at(2).name, sizeof at(2).name, "%s", "Harbour tanker of the bay");
    place(at(0), own);
    place(at(1), others[0]);
    place(at(2), others[1]);
    s().attach_camera_to_vehicle(0, 0);
    vehicle& v = at(0);
    v.heading = 0.7f;
    v.turn_rate = 0.01f;
    v.speed = 3.5f;
    v.wind_angle = 0.4f;
    v.airspeed = 7;
    v.water_height = 0.5f;
    v.ground_height = -22.9f;
    scene_proxie& w = g_scene_proxie;
    w.set_wind(6, 4);
    w.camera_east = own.east;
    w.date_value = 400;
    w.time_of_day = 9.5f;
  }
  static void place(vehicle& v, const placed& p) {
    float x = 0, z = 0;
    g_scene_proxie.geo_to_world(p.east, p.north, x, z);
    v.mass_frame->set_position(x, 0, z);
    v.velocity = p.velocity;
  }

  // Three passes a simulated second apart to a client of the test's own: what it read, and the
  // scene's UTC time of each pass as gpsd writes times.
  std::string three_passes(std::set<std::string>& times) {
    loopback_client client(g_nmea_server.port());
    EXPECT_TRUE(client.connected());
    frame(1000);
    for (int i = 1; i <= 3; ++i) {
      g_scene_proxie.time_of_day += 1.0f / 3600;
      system_time t;
      g_scene_proxie.get_utc_date_time(t);
      char text[64];
      std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                    t.second);
      times.insert(text);
      frame(1000 + 500 * i);
    }
    client.read_until([](const std::string& t) {
      return count_of(t, "$GPRMC") == 3 && t.size() > 2 && t.compare(t.size() - 2, 2, "\r\n") == 0 &&
             count_of(t, "!AIVDM,2,2,") == 6;
    });
    return client.text;
  }
};

TEST_F(NmeaDecoders, GpsdecodeReadsTheOwnVesselAndEveryOtherAsTheSceneHoldsThem) {
  std::set<std::string> times;
  const std::string stream = three_passes(times);
  const decoder_output out = gpsdecode(stream);
  // Its one complaint is of its own making: it expects position reports of 163 bits.
  int quirks = 0;
  for (const std::string& complaint : out.complaints) {
    EXPECT_TRUE(is_gpsd_length_quirk(complaint)) << complaint;
    quirks += is_gpsd_length_quirk(complaint) ? 1 : 0;
  }
  EXPECT_EQ(quirks, 6);
  // It took every line as a sentence: none failed its checksum or its form.
  std::vector<std::string> sent;
  for (std::size_t at = 0; at < stream.size(); at = stream.find("\r\n", at) + 2)
    sent.push_back(stream.substr(at, stream.find("\r\n", at) - at));
  EXPECT_EQ(out.echoed, sent);
  int fixes = 0, headings = 0;
  std::set<std::string> names;
  std::set<double> positioned;
  for (const std::string& line : out.objects) {
    SCOPED_TRACE(line);
    ASSERT_EQ(line.rfind("{\"class\":", 0), 0u);
    const std::string kind = json_text(line, "class");
    double v = 0;
    if (kind == "TPV") {
      ++fixes;
      ASSERT_TRUE(json_number(line, "lat", v));
      EXPECT_NEAR(v, own.north, 1e-4);
      ASSERT_TRUE(json_number(line, "lon", v));
      EXPECT_NEAR(v, own.east, 1e-4);
      ASSERT_TRUE(json_number(line, "speed", v));  // metres per second
      EXPECT_NEAR(v, own.knots() * 1852 / 3600, 0.004);
      ASSERT_TRUE(json_number(line, "track", v));
      EXPECT_NEAR(v, own.course(), 0.006);
      EXPECT_EQ(times.count(json_text(line, "time").substr(0, 19)), 1u) << "a time of a pass";
    } else if (kind == "ATT") {
      ++headings;
      ASSERT_TRUE(json_number(line, "heading", v));
      EXPECT_NEAR(v, 0.7 * 57.29578, 1e-3);
    } else if (kind == "AIS") {
      ASSERT_TRUE(json_number(line, "mmsi", v));
      const int slot = static_cast<int>(v) - 265547250;
      ASSERT_TRUE(slot == 1 || slot == 2);
      const placed& p = others[slot - 1];
      double type = 0;
      ASSERT_TRUE(json_number(line, "type", type));
      if (type == 1) {
        positioned.insert(slot);
        ASSERT_TRUE(json_number(line, "lat", v));
        EXPECT_NEAR(v, p.north, 1e-4);
        ASSERT_TRUE(json_number(line, "lon", v));
        EXPECT_NEAR(v, p.east, 1e-4);
        ASSERT_TRUE(json_number(line, "speed", v));  // knots, truncated to tenths
        EXPECT_NEAR(v, std::trunc(p.knots() * 10) / 10, 0.051);
        ASSERT_TRUE(json_number(line, "course", v));
        EXPECT_NEAR(v, std::trunc(p.course() * 10) / 10, 0.051);
      } else {
        ASSERT_EQ(type, 5);
        EXPECT_EQ(json_text(line, "shipname"), other_names[slot - 1]);
        names.insert(json_text(line, "shipname"));
      }
    } else {
      ADD_FAILURE() << "an object of no kind the stream holds";
    }
  }
  // A fix is reported when the next one begins; the second heading line is read as a heading too.
  EXPECT_GE(fixes, 2);
  EXPECT_EQ(headings, 6);
  EXPECT_EQ(positioned, (std::set<double>{1, 2}));
  EXPECT_EQ(names, (std::set<std::string>{other_names[0], other_names[1]}));
}

TEST_F(NmeaDecoders, LibaisDecodesEveryAisPayloadWithItsFillBitsToTheSameFields) {
  std::set<std::string> times;
  const std::string stream = three_passes(times);
  const decoder_output out = libais(stream);
  EXPECT_EQ(out.complaints, std::vector<std::string>{}) << "refused lines, or not run";
  int reports = 0, statics = 0;
  for (const std::string& line : out.objects) {
    SCOPED_TRACE(line);
    ASSERT_EQ(line.rfind("{", 0), 0u);
    double v = 0;
    ASSERT_TRUE(json_number(line, "mmsi", v));
    const int slot = static_cast<int>(v) - 265547250;
    ASSERT_TRUE(slot == 1 || slot == 2);
    const placed& p = others[slot - 1];
    double type = 0, fill = 0;
    ASSERT_TRUE(json_number(line, "id", type));
    ASSERT_TRUE(json_number(line, "fill_bits", fill));
    if (type == 1) {
      ++reports;
      EXPECT_EQ(fill, 0);
      ASSERT_TRUE(json_number(line, "y", v));
      EXPECT_NEAR(v, p.north, 1e-4);
      ASSERT_TRUE(json_number(line, "x", v));
      EXPECT_NEAR(v, p.east, 1e-4);
      ASSERT_TRUE(json_number(line, "sog", v));
      EXPECT_NEAR(v, std::trunc(p.knots() * 10) / 10, 1e-3);
      ASSERT_TRUE(json_number(line, "cog", v));
      EXPECT_NEAR(v, std::trunc(p.course() * 10) / 10, 1e-3);
    } else {
      ++statics;
      ASSERT_EQ(type, 5);
      EXPECT_EQ(fill, 2);
      std::string name = json_text(line, "name");
      name.erase(name.find_last_not_of("@ ") + 1);
      EXPECT_EQ(name, other_names[slot - 1]);
    }
  }
  EXPECT_EQ(reports, 6);
  EXPECT_EQ(statics, 6);
}

}  // namespace
