// The real weather: the value search on the service's text, the request, and one answer applied
// to the world, through a fake transport and through a server on the loopback interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/d3d_app.h"
#include "environment/clouds.h"
#include "environment/rain.h"
#include "environment/sea.h"
#include "environment/sky.h"
#include "scene_graph/camera.h"
#include "support/loopback_server.h"
#include "support/weather_fixture.h"
#include "world/scene_proxie.h"

namespace {

// Letters and digits alone, so the key goes into the query string unchanged; tests compare whole
// addresses with it and search the logs for it word for word.
constexpr const char* key = "0123456789abcdef0123456789abcdef";

// Puts a sky and a sea of its own behind the global world and replaces the world's transport,
// environment and UTC clock with functions that read the members below. A test steers the service
// by changing `answer`, `environment` and `utc` before it fetches, and looks at `requests` and the
// world afterwards. The world outlives the test, so what SetUp replaces is saved first and put
// back in TearDown.
class web_weather_test : public weather_test {
 protected:
  void SetUp() override {
    weather_test::SetUp();
    scene_proxie& w = g_scene_proxie;
    saved_transport_ = w.web_transport;
    saved_environment_ = w.read_environment;
    saved_utc_ = w.utc_clock;
    saved_said_ = w.web_weather_off_said;
    saved_connect_ = w.web_connect_timeout_ms;
    saved_total_ = w.web_total_timeout_ms;
    saved_buffet_scale_ = w.buffet_scale_x;
    saved_main_camera_ = w.main_camera;
    // This flag holds back a repeat of the notice that the service is not set up. Clearing it lets
    // each test see the notice, whatever ran before.
    w.web_weather_off_said = false;
    w.read_environment = [this](const char* name) {
      auto it = environment.find(name);
      return it == environment.end() ? std::string() : it->second;
    };
    // Runs on the thread that asks the service, not on the test's own, so `requests` and `answer`
    // must be left alone while a request is under way. A null `answer` is a failed transport; an
    // empty string is a successful answer of zero bytes. The request is recorded first, so failed
    // ones are counted too.
    w.web_transport = [this](const platform::http_request& request, std::string& body) {
      requests.push_back(request);
      if (!answer) return false;
      body = *answer;
      return true;
    };
    w.utc_clock = [this] { return utc; };
    w.main_camera = nullptr;
    w.clear_messages();
    the_sky.create();
    the_sea = std::make_unique<sea>();
    ASSERT_TRUE(the_sea->waves.make_plan());
    the_sea->reset_waves(true);
    the_sky.sea = the_sea.get();
  }
  // The functions put into the world capture this fixture, so they have to be replaced by the
  // saved ones before the fixture is destroyed.
  void TearDown() override {
    scene_proxie& w = g_scene_proxie;
    // The sky merely borrows the sea, which `the_sea` owns, so its pointer is cleared before the
    // sea is freed.
    the_sky.sea = nullptr;
    the_sea.reset();
    w.web_transport = saved_transport_;
    w.read_environment = saved_environment_;
    w.utc_clock = saved_utc_;
    w.web_weather_off_said = saved_said_;
    w.web_connect_timeout_ms = saved_connect_;
    w.web_total_timeout_ms = saved_total_;
    w.buffet_scale_x = saved_buffet_scale_;
    w.main_camera = saved_main_camera_;
    w.clear_messages();
    weather_test::TearDown();
  }

  // Asks the service and waits for its answer to be applied, as the frames after a request do.
  void fetch(float latitude, float longitude) {
    the_sky.fetch_web_weather(latitude, longitude);
    // After this returns, the answer has been applied on the calling thread and `requests` can be
    // read. It must also return when no request was made, as for a missing key or a place that is
    // not a number.
    the_sky.finish_web_weather();
  }

  // The message log, oldest line first.
  static std::vector<std::string> messages() {
    const scene_proxie& w = g_scene_proxie;
    std::vector<std::string> out;
    // The newest line is at index 0, so walking down from the highest index gives the oldest
    // first. The count is held to `message_lines` so that a larger one does not read past the
    // array.
    for (int i = std::min(w.message_count, scene_proxie::message_lines) - 1; i >= 0; --i) out.emplace_back(w.message_log[i]);
    return out;
  }

  std::map<std::string, std::string> environment{{"QUELMAR_WEATHER_URL", "http://weather.test"},
                                                 {"QUELMAR_WEATHER_KEY", key}};
  std::vector<platform::http_request> requests;
  // Starts as a service that answers with nothing, which still sets the local time and the waves.
  // Call `reset()` on it for a service that fails.
  std::unique_ptr<std::string> answer = std::make_unique<std::string>();
  // Noon UTC shows as 13:00 local time at longitude 0 in the cases below, one hour more than the
  // zone alone gives.
  platform::civil_time utc{2026, 6, 21, 12, 0, 0};
  sky the_sky;
  std::unique_ptr<sea> the_sea;

 private:
  std::function<bool(const platform::http_request&, std::string&)> saved_transport_;
  std::function<std::string(const char*)> saved_environment_;
  std::function<platform::civil_time()> saved_utc_;
  bool saved_said_ = false;
  long saved_connect_ = 0, saved_total_ = 0;
  float saved_buffet_scale_ = 0;
  frame* saved_main_camera_ = nullptr;
};

using WebWeather = web_weather_test;

// The key is plain text to search for, not a parsed name: `rain` is found inside a description,
// and its value is whatever follows up to the nearer mark. Both a comma and a closing brace must
// come somewhere after the key, even though just the nearer one ends the value. That is why many
// short answers in these tests end in `,}` or carry a spare `"x":1`.
TEST_F(WebWeather, ReadJsonValueTakesTheTextUpToTheFirstCommaOrBrace) {
  struct row {
    const char* key;
    const char* text;
    bool found;
    const char* value;
  };
  // The longest value accepted has 39 characters, so 39 and 40 stand on either side of the limit.
  const std::string long_value(40, '1');
  const std::string longest_value(39, '1');
  const std::string with_long = "{\"a\":" + long_value + ",}";
  const std::string with_longest = "{\"a\":" + longest_value + ",}";
  // From the end of `mist` to the brace there are 40 dots and a quote, 41 characters, which is
  // over the limit of 39.
  const std::string far_mist = "\"description\":\"mist" + std::string(40, '.') + "\"},";
  const row rows[] = {
      {"\"temp\":", "{\"temp\":14.2,\"x\":1}", true, "14.2"},
      {"\"all\":", "{\"clouds\":{\"all\":75},\"x\":1}", true, "75"},  // the brace comes first
      {"\"speed\":", "{\"speed\": 4.1 ,}", true, " 4.1 "},     // blanks are kept
      {"\"deg\":", "{\"deg\":,}", true, ""},
      {"\"temp\":", "{\"temp\":1,\"temp\":2}", true, "1"},  // the first occurrence
      {"\"temp\":", "{\"temp_min\":1}", false, ""},
      {"\"gust\":", "{\"gust\":14}", false, ""},   // no comma after the key
      {"\"gust\":", "{\"gust\":14,", false, ""},   // no brace after the key
      {"\"gust\":", "}{\"gust\":14", false, ""},   // marks before the key do not count
      {"rain", "\"description\":\"light rain\"},", true, "\""},
      {"mist", far_mist.c_str(), false, ""},  // too far from the next mark
      {"\"a\":", with_longest.c_str(), true, longest_value.c_str()},
      {"\"a\":", with_long.c_str(), false, ""},
      {"", "{,}", false, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.key) + " in " + r.text);
    // Filled beforehand so that a value found empty, as in the `deg` row, is seen to overwrite the
    // old text. What is left in it when nothing is found is not checked.
    std::string out = "stale";
    EXPECT_EQ(scene_proxie::read_json_value(r.key, out, r.text), r.found);
    if (r.found) {
      EXPECT_EQ(out, r.value);
    }
  }
}

// One answer from the service and the state of the world expected after it. A buffet scale of 99
// and a visibility of 10000 are the values the test sets beforehand, so in a row they mean the
// answer left them alone.
struct weather_case {
  // Becomes part of the test's name, so it must be unique among the rows and hold just letters,
  // digits and underscores.
  const char* name;
  std::string response;
  float longitude;
  int utc_hour, utc_minute;
  bool buffets;
  float buffet_scale, wind_speed, wind_beta, visibility;
  // The height follows the square of the wind speed over 80: a wind of 10 gives 1.25 and a wind of
  // 30 gives 11.25. The log shows the same heights in feet, 4.1 and 36.9.
  float time_of_day, wave_height, bump;
  bool rain, snow;
  int thunder;
  std::vector<std::string> log;  // oldest first
};
// Found by googletest through the type's namespace; without it a failing row would be printed as
// raw bytes.
void PrintTo(const weather_case& c, std::ostream* os) { *os << c.name; }

class WebWeatherAnswer : public web_weather_test, public ::testing::WithParamInterface<weather_case> {};

// Here `"temp":` with its closing quote does not match `"temp_min":`, and the gust is ended by the
// brace of its object while the comma it also needs comes right after.
const std::string full_answer =
    "{\"coord\":{\"lon\":-3.25,\"lat\":45.5},\"weather\":[{\"id\":501,\"main\":\"Rain\",\"description\":\"moderate "
    "rain\",\"icon\":\"10d\"}],\"main\":{\"temp\":14.2,\"temp_min\":12,\"pressure\":1012},\"visibility\":8000,"
    "\"wind\":{\"speed\":10,\"deg\":270,\"gust\":14},\"clouds\":{\"all\":75},\"rain\":{\"1h\":1.2},\"dt\":1}";

// The latitude is fixed at 45.5, so the line matches just for fetches made there. The byte count
// is that of the answer after any cut: for -3.25 and 8192 it reads `Real Weather For -3.25 East
// 45.50 North 8192 Bytes Read`.
std::string header(float longitude, std::size_t bytes) {
  char line[128];
  std::snprintf(line, sizeof line, "Real Weather For %4.2f East %4.2f North %d Bytes Read", longitude, 45.5,
                static_cast<int>(bytes));
  return line;
}

TEST_P(WebWeatherAnswer, IsAppliedAndLogged) {
  const weather_case& c = GetParam();
  scene_proxie& w = g_scene_proxie;
  // Everything an answer can switch off starts on.
  g_app.use_buffet = true;
  // No row's answer works out to 99, so finding it afterwards shows that the scale was not
  // written. Where there is a gust the scale is the gust less the wind, not below zero: 14 - 10 =
  // 4, and 8 - 10 gives 0.
  w.buffet_scale_x = 99;
  the_sky.drop_layer->set_intensity(1);
  the_sky.snow_layer->set_intensity(1);
  the_sky.thunder = 1;
  // Rows whose answer has no usable visibility expect this value to remain.
  w.fog_air = 10000;
  *answer = c.response;
  utc.hour = c.utc_hour, utc.minute = c.utc_minute, utc.second = 7;

  fetch(45.5f, c.longitude);

  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(g_app.use_buffet, c.buffets);
  EXPECT_FLOAT_EQ(w.buffet_scale_x, c.buffet_scale);
  EXPECT_FLOAT_EQ(w.wind_speed.load(), c.wind_speed);
  EXPECT_NEAR(w.wind_beta.load(), c.wind_beta, 1e-5f);
  EXPECT_FLOAT_EQ(w.fog_air, c.visibility);
  // The seconds of the clock reach the log line but not this value: at 12:00:07 UTC the log shows
  // 13:00:07 and the time of day is 13 exactly.
  EXPECT_FLOAT_EQ(w.time_of_day, c.time_of_day);
  EXPECT_FLOAT_EQ(the_sea->wave_height, c.wave_height);
  EXPECT_FLOAT_EQ(the_sea->bump, c.bump);
  EXPECT_EQ(the_sky.drop_layer->count > 0, c.rain);
  EXPECT_EQ(the_sky.snow_layer->count > 0, c.snow);
  EXPECT_EQ(the_sky.thunder, c.thunder);
  std::vector<std::string> expected = c.log;
  // An answer with text is announced by a blank line and the header. Both are inserted at the
  // front, so the blank one goes in last to come out first. An answer of zero bytes has neither,
  // yet the time and the waves are still logged.
  if (!c.response.empty()) {
    expected.insert(expected.begin(), header(c.longitude, c.response.size()));
    expected.insert(expected.begin(), "");
  }
  EXPECT_EQ(messages(), expected);
}

// The zero byte is appended as a character because a literal containing it would be cut there on
// its way into the string. The header counts the whole 30 bytes, while the value search stops
// after the first 18 and so misses the gust.
std::string zero_byte_answer() {
  std::string text = "{\"speed\":10,\"x\":1}";
  text += '\0';
  text += "\"gust\":14,}";
  return text;
}

// The service gives the direction the wind comes from; the world keeps the opposite one in
// radians, brought below a full turn. 270 degrees is 4.712, plus pi is 7.854, less two pi is
// 1.571, a quarter turn. By the same rule 0 degrees gives pi, which differs from the 0 expected
// when no direction is sent.
const float west = 270 / 57.29578f + pi - 2 * pi;  // from the west: blowing east
// Local time is UTC plus the longitude over 15, rounded to a whole zone, plus one hour. At 7.4 the
// zone is 0 and 10:15 becomes 11:15; at 7.5 it is 1 and gives 12:15; at -7.5 it is -1 and gives
// 10:15. At -120 the zone is -8, so 2.25 - 8 + 1 = -4.75, which goes into the day as 19.25. In the
// row of 40 characters, 38 blanks and `12` make a value one character too long.
INSTANTIATE_TEST_SUITE_P(
    WebWeather, WebWeatherAnswer,
    ::testing::Values(
        weather_case{"FullAnswer", full_answer, -3.25f, 12, 0, true, 4, 10, west, 8000, 13, 1.25f, 0.5f, true, false, 0,
                     {"Temp = 14.2 c", "Visibility = 8000 m", "Wind Speed = 10 m/sec", "Wind From = 270 deg",
                      "Wind Gust = 14 m/sec", "Clouds = 75 %", "Rain", "Local Time = 13:00:07", "Wave Height = 4.1 ft"}},
        weather_case{"NoGustTurnsBuffetsOff", "{\"wind\":{\"speed\":10,\"deg\":0},\"x\":1}", 0, 12, 0, false, 99, 10, pi, 10000,
                     13, 1.25f, 0.5f, false, false, 0,
                     {"Wind Speed = 10 m/sec", "Wind From = 0 deg", "Local Time = 13:00:07", "Wave Height = 4.1 ft"}},
        weather_case{"GustBelowTheWind", "{\"wind\":{\"speed\":10,\"gust\":8},\"x\":1}", 0, 12, 0, true, 0, 10, 0, 10000, 13, 1.25f, 0.5f,
                     false, false, 0,
                     {"Wind Speed = 10 m/sec", "Wind Gust = 8 m/sec", "Local Time = 13:00:07", "Wave Height = 4.1 ft"}},
        weather_case{"StrongWindFullBump", "{\"speed\":30,}", 0, 12, 0, false, 99, 30, 0, 10000, 13, 11.25f, 1, false,
                     false, 0, {"Wind Speed = 30 m/sec", "Local Time = 13:00:07", "Wave Height = 36.9 ft"}},
        weather_case{"Longitude7_4IsZone0", "{}", 7.4f, 10, 15, false, 99, 0, 0, 10000, 11.25f, 0, 0, false, false, 0,
                     {"Local Time = 11:15:07", "Wave Height = 0.0 ft"}},
        weather_case{"Longitude7_5IsZone1", "{}", 7.5f, 10, 15, false, 99, 0, 0, 10000, 12.25f, 0, 0, false, false, 0,
                     {"Local Time = 12:15:07", "Wave Height = 0.0 ft"}},
        weather_case{"LongitudeMinus7_5IsZoneMinus1", "{}", -7.5f, 10, 15, false, 99, 0, 0, 10000, 10.25f, 0, 0, false,
                     false, 0, {"Local Time = 10:15:07", "Wave Height = 0.0 ft"}},
        // The hour past midnight is left for the clock; the log shows the hour of the day.
        weather_case{"PastMidnightIsLeftToTheClock", "{}", 15, 23, 30, false, 99, 0, 0, 10000, 25.5f, 0, 0, false,
                     false, 0, {"Local Time = 01:30:07", "Wave Height = 0.0 ft"}},
        // The clock never brings an hour before midnight forward: it goes into the day here.
        weather_case{"BeforeMidnightGoesIntoTheDay", "{}", -120, 2, 15, false, 99, 0, 0, 10000, 19.25f, 0, 0, false,
                     false, 0, {"Local Time = 19:15:07", "Wave Height = 0.0 ft"}},
        weather_case{"ZeroBytes", "", 0, 12, 0, false, 99, 0, 0, 10000, 13, 0, 0, false, false, 0,
                     {"Local Time = 13:00:07", "Wave Height = 0.0 ft"}},
        weather_case{"SnowAndThunderInTheDescription",
                     "[{\"main\":\"Thunderstorm\",\"description\":\"thunderstorm with light snow\"},{\"id\":1}]", 0, 12, 0,
                     false, 99, 0, 0, 10000, 13, 0, 0, false, true, 1,
                     {"Snow", "Thunderstorm", "Local Time = 13:00:07", "Wave Height = 0.0 ft"}},
        weather_case{"ValuesThatAreNoFiniteNumberAreAbsent",
                     "{\"gust\":inf,\"visibility\":nan,\"speed\":1e999,\"deg\":\"west\",}", 0, 12, 0, false, 99, 0, 0,
                     10000, 13, 0, 0, false, false, 0, {"Local Time = 13:00:07", "Wave Height = 0.0 ft"}},
        weather_case{"ValueOf40CharactersIsAbsent", "{\"speed\":" + std::string(38, ' ') + "12,}", 0, 12, 0,
                     false, 99, 0, 0, 10000, 13, 0, 0, false, false, 0,
                     {"Local Time = 13:00:07", "Wave Height = 0.0 ft"}},
        weather_case{"TheSearchEndsAtAZeroByte", zero_byte_answer(), 0, 12, 0, false, 99, 10, 0, 10000, 13, 1.25f, 0.5f,
                     false, false, 0, {"Wind Speed = 10 m/sec", "Local Time = 13:00:07", "Wave Height = 4.1 ft"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebWeather, TheRequestCarriesThePlaceTheKeyTheAgentAndTheTimeLimits) {
  scene_proxie& w = g_scene_proxie;
  // The two limits differ so that a mix-up between them would show.
  w.web_connect_timeout_ms = 1234;
  w.web_total_timeout_ms = 5678;
  fetch(45.5f, -3.25f);
  environment["QUELMAR_WEATHER_URL"] = "weather.test/";  // a bare host, with a slash
  fetch(-10, 170.125f);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].url, std::string("http://weather.test/data/2.5/weather?lat=45.500000&lon=-3.250000&units=metric&APPID=") + key);
  EXPECT_EQ(requests[1].url, std::string("http://weather.test/data/2.5/weather?lat=-10.000000&lon=170.125000&units=metric&APPID=") + key);
  EXPECT_EQ(requests[0].agent, "InetURL/1.0");
  // The transport is told the size of the buffer; the tests of overlong answers expect the cut at
  // the same 8192 bytes.
  EXPECT_EQ(requests[0].max_bytes, 8192u);
  EXPECT_EQ(requests[0].connect_timeout_ms, 1234);
  EXPECT_EQ(requests[0].total_timeout_ms, 5678);
}

TEST_F(WebWeather, AnAnswerLongerThanTheBufferIsCutThere) {
  // A transport that delivers more than it was asked for.
  std::string text = "{\"speed\":10,\"x\":\"" + std::string(9000, 'x') + "\",\"gust\":14}";
  // Ignores the size limit in the request, so the cut has to be made by the code that receives the
  // body. `text` is captured by reference and stays alive because `fetch` waits for the request to
  // end.
  g_scene_proxie.web_transport = [&](const platform::http_request&, std::string& body) {
    body = text;
    return true;
  };
  g_app.use_buffet = true;
  fetch(45.5f, -3.25f);
  EXPECT_FALSE(g_app.use_buffet);  // the gust lies beyond the cut
  ASSERT_GE(messages().size(), 2u);
  EXPECT_EQ(messages()[1], header(-3.25f, 8192));
}

TEST_F(WebWeather, WithoutTheServiceSetNoRequestIsMadeAndTheLogSaysSoOnce) {
  // With no usable address and key nothing is sent and nothing in the world changes. In the last
  // row the `&` would end the key's parameter and add a second `lat` to the query, so such a key
  // is refused rather than sent.
  const struct {
    const char* name;
    std::map<std::string, std::string> environment;
    const char* line;
  } rows[] = {
      {"nothing set", {}, "No real weather: QUELMAR_WEATHER_URL and QUELMAR_WEATHER_KEY are not both set"},
      {"no key", {{"QUELMAR_WEATHER_URL", "http://weather.test"}},
       "No real weather: QUELMAR_WEATHER_URL and QUELMAR_WEATHER_KEY are not both set"},
      {"no address", {{"QUELMAR_WEATHER_KEY", key}},
       "No real weather: QUELMAR_WEATHER_URL and QUELMAR_WEATHER_KEY are not both set"},
      {"a key that would change the request",
       {{"QUELMAR_WEATHER_URL", "http://weather.test"}, {"QUELMAR_WEATHER_KEY", "abc&lat=0"}},
       "No real weather: QUELMAR_WEATHER_KEY holds characters a web address cannot carry"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    g_scene_proxie.clear_messages();
    // The notice is given once until this flag is cleared, so each row has to clear it to see its
    // own line.
    g_scene_proxie.web_weather_off_said = false;
    g_app.log_text.clear();
    environment = r.environment;
    g_app.use_buffet = true;
    fetch(45.5f, -3.25f);
    // The second request must add no second line to the message log.
    fetch(45.5f, -3.25f);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(messages(), std::vector<std::string>{r.line});
    EXPECT_TRUE(logged(r.line));
    EXPECT_TRUE(g_app.use_buffet);  // nothing applied
    // The refused key must not be repeated in the log that explains the refusal.
    EXPECT_EQ(g_app.log_text.find("abc&lat"), std::string::npos);
  }
}

// A failed transport is not the same as an empty answer: here even the local time stays as it was,
// while an answer of zero bytes would set it. The reason goes to the program's log and not to the
// messages.
TEST_F(WebWeather, AServiceThatCannotBeReachedChangesNothing) {
  answer.reset();  // the transport fails
  scene_proxie& w = g_scene_proxie;
  g_app.use_buffet = true;
  w.time_of_day = 8;
  the_sky.thunder = 1;
  fetch(45.5f, -3.25f);
  EXPECT_EQ(requests.size(), 1u);
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(g_app.use_buffet);
  EXPECT_FLOAT_EQ(w.time_of_day, 8);
  EXPECT_EQ(the_sky.thunder, 1);
  EXPECT_TRUE(logged("No real weather: the weather service did not answer"));
}

TEST_F(WebWeather, ThePlaceMustBeANumber) {
  // Each call has one bad coordinate, a NaN latitude and then an infinite longitude, so either one
  // alone must stop the request.
  fetch(std::nanf(""), 3);
  fetch(45.5f, INFINITY);
  EXPECT_TRUE(requests.empty());
  EXPECT_TRUE(logged("No real weather: the camera's place is not a number"));
}

// Goes through three outcomes, an ordinary answer, one that sends the key back and a failed
// transport, and searches both logs after them.
TEST_F(WebWeather, TheKeyNeverAppearsInALog) {
  g_app.log_text.clear();
  *answer = full_answer;
  fetch(45.5f, -3.25f);
  *answer = "{\"visibility\":nan,\"speed\":\"" + std::string(key) + "\",}";
  // The key with its quotes is 34 characters, short enough to be read as the wind speed and then
  // turned down as no number. That must not put the text of the value in a log.
  fetch(45.5f, -3.25f);
  answer.reset();
  fetch(45.5f, -3.25f);
  ASSERT_EQ(requests.size(), 3u);
  for (const std::string& line : messages()) EXPECT_EQ(line.find(key), std::string::npos) << line;
  EXPECT_EQ(g_app.log_text.find(key), std::string::npos) << g_app.log_text;
}

TEST_F(WebWeather, CloudsAndMistBringTheCloudBaseDownOverTheSurfaceUnderTheCamera) {
  scene_proxie& w = g_scene_proxie;
  camera cam;
  cam.ground_height = 20;
  cam.water_height = 3;
  // The base expected is the origin's height, plus the higher of ground and water, plus 500. That
  // is 100 + 20 + 500 = 620 over land, and 100 + 3 + 500 = 603 once the ground lies at -40 under
  // water at 3.
  w.origin_y = 100;
  // Starts well above both expected heights, so that the lowering can be seen.
  w.cloud_base = 1500;
  *answer = "{\"visibility\":6000,\"clouds\":{\"all\":75},\"x\":1}";
  fetch(45.5f, -3.25f);
  EXPECT_FLOAT_EQ(the_sky.clouds->get_cover(), 0.75f);
  EXPECT_FLOAT_EQ(w.cloud_base, 620);
  EXPECT_FLOAT_EQ(w.fog_alt, 620);
  EXPECT_FLOAT_EQ(w.fog_air, 6000);

  cam.ground_height = -40;  // over water
  *answer = "{\"weather\":[{\"description\":\"mist\"}],\"x\":1}";
  fetch(45.5f, -3.25f);
  EXPECT_FLOAT_EQ(w.cloud_base, 603);
  EXPECT_FLOAT_EQ(w.fog_alt, 603);
  // The local time and the wave height are the last two lines of an answer's log, which puts the
  // mist third from the end.
  EXPECT_EQ(messages()[messages().size() - 3], "Mist");
  EXPECT_FLOAT_EQ(the_sky.clouds->get_cover(), 0.75f);  // mist leaves the cover
}

// 23:30 UTC in zone 1 is 23.5 + 1 + 1 = 25.5, stored unwrapped. A second world with a clock of its
// own then takes the value over and brings it to 1.5.
TEST_F(WebWeather, ALocalTimePastMidnightIsWrappedByTheClock) {
  utc.hour = 23, utc.minute = 30;
  fetch(45.5f, 15);
  ASSERT_FLOAT_EQ(g_scene_proxie.time_of_day, 25.5f);
  auto world = std::make_unique<scene_proxie>();
  std::int32_t now = 1000;
  world->clock_source = [&] { return now; };
  world->time_of_day = g_scene_proxie.time_of_day;
  world->update_clock();
  now += 1001;
  world->update_clock();
  // The second that passes between the updates is about 0.0003 of an hour, well inside the margin.
  EXPECT_NEAR(world->time_of_day, 1.5f, 0.001f);
}

// Numbers that are finite but out of range are held to the nearest limit, unlike `1e999` or `nan`,
// which count as absent. The direction is brought into one turn instead of being held. The cases
// run one after another in the same world, so each checks just what its own answer sets.
TEST_F(WebWeather, NumbersBeyondWhatTheWorldCanTakeAreHeldToTheirRanges) {
  scene_proxie& w = g_scene_proxie;
  struct range_case {
    const char* name;
    std::string response;
    std::function<void()> check;
    const char* line;
  };
  const range_case cases[] = {
      {"NegativeVisibility", "{\"visibility\":-1,}", [&] { EXPECT_FLOAT_EQ(w.fog_air, 1); },
       "Real weather: the visibility -1 is outside 1 to 150000; 1 is taken"},
      {"WindOf1e20", "{\"speed\":1e20,}",
       [&] {
         EXPECT_FLOAT_EQ(w.wind_speed.load(), 100);
         EXPECT_FLOAT_EQ(the_sea->wave_height, 30);  // the sea the strongest wind raises
       },
       "the wind speed 1e+20 is outside 0 to 100; 100 is taken"},
      {"GustOf3e38", "{\"speed\":10,\"gust\":3e38,}", [&] { EXPECT_FLOAT_EQ(w.buffet_scale_x, 140); },
       "the wind gust 3e+38 is outside 0 to 150; 150 is taken"},
      {"DirectionOfManyTurns", "{\"speed\":10,\"deg\":1e30,}",
       [&] {
         EXPECT_GE(w.wind_beta.load(), 0);
         EXPECT_LT(w.wind_beta.load(), 2 * pi);
       },
       "Wind From = 1e30 deg"},
      {"CloudsOverAHundredPercent", "{\"clouds\":{\"all\":1e30},\"x\":1}",
       [&] { EXPECT_FLOAT_EQ(the_sky.clouds->get_cover(), 1); }, "the cloud cover 1e+30 is outside 0 to 100"},
  };
  for (const range_case& c : cases) {
    SCOPED_TRACE(c.name);
    g_app.log_text.clear();
    g_scene_proxie.clear_messages();
    *answer = c.response;
    fetch(45.5f, -3.25f);
    c.check();
    EXPECT_TRUE(logged(c.line) || std::find(messages().begin(), messages().end(), c.line) != messages().end())
        << g_app.log_text;
    // Nothing absurd reaches the world.
    EXPECT_TRUE(std::isfinite(w.wind_x) && std::isfinite(w.wind_z));
    EXPECT_LE(the_sea->actual_wave_height, 30);
  }
}

// Two flags put the threads in step: `asked` shows that the transport has been entered, and
// `release` keeps it there. Up to the release the test uses EXPECT alone; an ASSERT would leave
// the function with the other thread still spinning on its local variables.
TEST_F(WebWeather, TheServiceIsAskedOffTheMainThreadAndItsAnswerAppliedOnIt) {
  scene_proxie& w = g_scene_proxie;
  std::atomic<bool> release{false};
  std::atomic<bool> asked{false};
  std::thread::id asking_thread;
  w.web_transport = [&](const platform::http_request&, std::string& body) {
    // Written before `asked` is set and read after `asked` has been seen, so this plain variable
    // needs no lock.
    asking_thread = std::this_thread::get_id();
    asked = true;
    // A silent service: the answer comes when the test lets it.
    while (!release) std::this_thread::yield();
    body = "{\"speed\":12,}";
    return true;
  };
  // A known wind, different from the 12 in the answer, shows when the answer takes effect.
  w.set_wind(3, 0);
  the_sky.fetch_web_weather(45.5f, -3.25f);
  while (!asked) std::this_thread::yield();
  // Frames go on while the service is silent, and a second request waits for the first.
  for (int frame = 0; frame < 10; ++frame) EXPECT_FALSE(the_sky.poll_web_weather());
  // This request is turned down with a log line and not queued: once the first answer is applied,
  // nothing is pending.
  the_sky.fetch_web_weather(45.5f, -3.25f);
  EXPECT_TRUE(logged("Real weather: the last request has not been answered yet"));
  // Still the old wind, although the request has reached the transport: the world changes when a
  // poll on this thread picks up the answer.
  EXPECT_FLOAT_EQ(w.wind_speed.load(), 3);
  EXPECT_NE(asking_thread, std::this_thread::get_id());
  release = true;
  while (!the_sky.poll_web_weather()) std::this_thread::yield();
  EXPECT_FLOAT_EQ(w.wind_speed.load(), 12);
  EXPECT_FALSE(the_sky.web_weather_pending());
}

// The frame that finds the refresh due merely starts the request. The message must wait for a
// later frame in which the answer has been applied, or it would carry the old weather.
TEST_F(WebWeather, TheRefreshOfTheFrameSendsTheWeatherOnceTheAnswerIsIn) {
  scene_proxie& w = g_scene_proxie;
  std::atomic<bool> release{false};
  w.web_transport = [&](const platform::http_request&, std::string& body) {
    while (!release) std::this_thread::yield();
    body = "{\"speed\":7,}";
    return true;
  };
  int sent = 0;
  // Takes the wind at the moment of sending. Finding 7 there shows that the answer was applied
  // before the message went out; -1 would mean nothing was sent.
  float wind_when_sent = -1;
  // The program's link from the world to its sky, with this test's sky.
  w.fetch_web_weather = [this](float latitude, float longitude) { the_sky.fetch_web_weather(latitude, longitude); };
  w.send_weather_message = [&] {
    ++sent;
    wind_when_sent = w.wind_speed;
  };
  g_app.use_forecast = false;
  g_app.update_real_weather = true;
  // Due at 0 while the world's time is 10, so the next frame makes the request.
  the_sky.real_weather_due_ms = 0;
  w.now_ms = 10;
  the_sky.frame_move();  // the refresh is due: asked, and the frame ends without its answer
  EXPECT_TRUE(the_sky.web_weather_pending());
  EXPECT_EQ(sent, 0);
  the_sky.frame_move();
  EXPECT_EQ(sent, 0);
  release = true;
  while (the_sky.web_weather_pending()) the_sky.frame_move();
  // One refresh sends one message, however many frames passed while waiting.
  EXPECT_EQ(sent, 1);
  EXPECT_FLOAT_EQ(wind_when_sent, 7);
}

TEST_F(WebWeather, ALoopbackAnswerOverTheBufferIsCutWithoutOverrun) {
  no_proxy_for_loopback direct;
  // The wind object is closed ahead of the filler, so the speed has its brace and its comma within
  // the first 8192 bytes and is still read. The gust stands behind 9000 filler characters, beyond
  // the cut.
  const std::string body = "{\"wind\":{\"speed\":10},\"x\":\"" + std::string(9000, 'x') + "\",\"gust\":14,}";
  // The stated length is that of the whole body, so the client is offered more than it may keep.
  loopback_server server("HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                         std::to_string(body.size()) + "\r\n\r\n" + body);
  scene_proxie& w = g_scene_proxie;
  w.web_transport = platform::http_get;
  environment["QUELMAR_WEATHER_URL"] = server.address();
  g_app.use_buffet = true;
  fetch(45.5f, -3.25f);
  // `rfind` with position 0 tests whether the request begins with this text, without searching
  // further into it.
  EXPECT_EQ(server.request().rfind(std::string("GET /data/2.5/weather?lat=45.500000&lon=-3.250000&units=metric&APPID=") +
                                       key + " HTTP/1.1\r\n",
                                   0),
            0u);
  EXPECT_NE(server.request().find("\r\nUser-Agent: InetURL/1.0\r\n"), std::string::npos);
  ASSERT_GE(messages().size(), 3u);
  EXPECT_EQ(messages()[1], header(-3.25f, 8192));
  EXPECT_EQ(messages()[2], "Wind Speed = 10 m/sec");
  EXPECT_FLOAT_EQ(w.wind_speed.load(), 10);
  EXPECT_FALSE(g_app.use_buffet);  // the gust came after the cut
}

// Uses the real transport with limits short enough to keep the test quick.
TEST_F(WebWeather, ALoopbackServerThatNeverAnswersEndsByTheTimeLimit) {
  no_proxy_for_loopback direct;
  loopback_server server("", true);
  scene_proxie& w = g_scene_proxie;
  w.web_transport = platform::http_get;
  w.web_connect_timeout_ms = 300;
  w.web_total_timeout_ms = 300;
  environment["QUELMAR_WEATHER_URL"] = server.address();
  g_app.use_buffet = true;
  fetch(45.5f, -3.25f);
  // The request did reach the server, so the connection was made and it is the total limit that
  // ends the wait. What follows is the same as for a transport that fails at once: a line in the
  // log and an unchanged world.
  EXPECT_NE(server.request().find("GET /data/2.5/weather?"), std::string::npos);
  EXPECT_TRUE(messages().empty());
  EXPECT_TRUE(g_app.use_buffet);
  EXPECT_TRUE(logged("No real weather: the weather service did not answer"));
}

}  // namespace
