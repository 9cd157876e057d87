// The built program with its NMEA output switched on in "qmr.ini", started as a user starts it
// on the bundled situation: a chart program's connection on 127.0.0.1 and a second program's
// beside it (gpsd beside a chart program) are served at once, and gpsd's decoder reads, on each,
// the launch at its place in Kestrel Bay, each fix and each time line with a time of its own, and
// the other vehicles as AIS targets.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/loopback_client.h"
#include "support/nmea_decoders.h"
#include "support/program_folder.h"
#include "support/program_run.h"

namespace {

int count_of_connected(const std::string& log) {
  int n = 0;
  for (std::size_t at = 0; (at = log.find("NMEA client connected", at)) != std::string::npos; ++at) ++n;
  return n;
}

class ProgramNmeaOutput : public program_run_test {
 protected:
  void SetUp() override {
    program_run_test::SetUp();
    ASSERT_EQ(copy_program_folder(folder_, {"Kestrel Bay.txt"}), "");
  }
};

TEST_F(ProgramNmeaOutput, ServesTheLaunchAndTheOtherBundledVehiclesToAChartProgram) {
  const int port = free_loopback_port();
  ASSERT_GT(port, 0);
  {
    std::ofstream settings(folder_ / "qmr.ini", std::ios::binary);
    settings << "1\t[use_nmea_out]\r\n" << port
             << "\t[nmea_port]\r\n127\t[nmea_flags]\r\n";
  }
  start({no_leak_check});
  // The start-up of the sanitized program on a loaded machine takes its time.
  std::unique_ptr<loopback_client> client = connect_when_listening(port, std::chrono::minutes(3));
  ASSERT_TRUE(client->connected()) << terminal() << log();
  auto beside = std::make_unique<loopback_client>(port);
  ASSERT_TRUE(beside->connected());
  // The start-up ends on the start screen: the vehicles are served once the bay is started.
  ASSERT_TRUE(click_into_situation()) << "the start screen took no click";
  // gpsd reports a fix when the next second's begins: three seconds of passes give two.
  const auto whole = [&](const std::string& t) {
    std::set<std::string> seconds;
    for (std::size_t at = 0; (at = t.find("$GPRMC,", at)) != std::string::npos; ++at) seconds.insert(t.substr(at + 7, 6));
    return seconds.size() >= 3 && t.size() > 2 && t.compare(t.size() - 2, 2, "\r\n") == 0;
  };
  ASSERT_TRUE(client->read_until(whole, std::chrono::minutes(2))) << client->text << log();
  ASSERT_TRUE(beside->read_until(whole, std::chrono::minutes(1))) << beside->text << log();
  EXPECT_EQ(count_of_connected(log()), 2) << log();

  for (loopback_client* reader : {client.get(), beside.get()}) {
    const decoder_output out = gpsdecode(reader->text);
    for (const std::string& complaint : out.complaints) EXPECT_TRUE(is_gpsd_length_quirk(complaint)) << complaint;
    EXPECT_FALSE(out.echoed.empty());
    int fixes = 0;
    std::set<std::string> names, times;
    for (const std::string& line : out.objects) {
      SCOPED_TRACE(line);
      ASSERT_EQ(line.rfind("{\"class\":", 0), 0u);
      double v = 0;
      if (json_text(line, "class") == "TPV") {
        ++fixes;
        times.insert(json_text(line, "time"));
        // The launch where the bundled situation puts it, at anchor.
        ASSERT_TRUE(json_number(line, "lat", v));
        EXPECT_NEAR(v, 35.044, 0.002);
        ASSERT_TRUE(json_number(line, "lon", v));
        EXPECT_NEAR(v, -40.0515, 0.002);
      }
      if (json_text(line, "class") == "AIS" && json_number(line, "type", v) && v == 5)
        names.insert(json_text(line, "shipname"));
    }
    EXPECT_GE(fixes, 2);
    EXPECT_EQ(times.size(), static_cast<std::size_t>(fixes)) << "each fix has a time of its own";
    // So does each time line, to the hundredth of a second as the fixes.
    std::vector<std::string> zda;
    for (std::size_t at = 0; (at = reader->text.find("$GPZDA,", at)) != std::string::npos; ++at)
      zda.push_back(reader->text.substr(at + 7, 9));
    EXPECT_GE(zda.size(), 2u);
    EXPECT_EQ(std::set<std::string>(zda.begin(), zda.end()).size(), zda.size()) << reader->text;
    const std::set<std::string> others = {"SLOOP", "SUBMARINE", "CAR", "HELICOPTER", "BALLOON",
                                          "LAUNCH", "SHIP", "JET", "TRAINER"};
    EXPECT_EQ(names, others);
  }

  ASSERT_EQ(::kill(pid_, SIGTERM), 0);
  int status = 0;
  ASSERT_TRUE(wait_for_end(status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << terminal();
  // The program's own end closed the connections.
  EXPECT_TRUE(client->read_until_closed());
  EXPECT_TRUE(beside->read_until_closed());
}

}  // namespace
