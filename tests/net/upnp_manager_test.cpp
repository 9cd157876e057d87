// The router's port forwarding: against a gateway the test serves on 127.0.0.1, reached by the
// address of its description (no search leaves the computer), the gateway is found with this
// computer's address on its side and its eighteen texts, the session's port is forwarded as a
// UDP and a TCP mapping and removed again; the description reader on its own; and, where a
// network namespace can be made, Debian's miniupnpd in one, which the test leaves behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "net/upnp_manager.h"
#include "platform/file_io.h"
#include "support/enet_peer.h"
#include "support/igd_responder.h"
#include "support/loopback_client.h"
#include "support/loopback_server.h"
#include "support/temp_tree.h"

namespace {

using info = upnp_device_info;

TEST(Upnp, TheGatewayIsFoundByItsDescriptionWithItsEighteenTexts) {
  no_proxy_for_loopback direct;
  igd_responder router;
  upnp_manager m;
  m.gateway_url = router.description_url();
  ASSERT_EQ(m.discover_gateway(), 1);
  EXPECT_TRUE(m.found);
  EXPECT_EQ(m.internal_address, "127.0.0.1");
  // The order here is the index order of device.texts, so a right value stored in another text's
  // slot fails as well.
  const std::vector<std::string> expected = {"Yes: One child",
                                             "Harbour gateway",
                                             "Harbour Router",
                                             "Yes",
                                             "Yes",
                                             "Quay & Sons",
                                             "http://router.invalid/",
                                             "HG-1",
                                             "7",
                                             "http://router.invalid/hg1",
                                             "This is a topmost device",
                                             "http://router.invalid/admin",
                                             "This is a topmost device",
                                             "0042",
                                             "Yes: One service",
                                             "urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                             "uuid:11111111-2222-3333-4444-555555555555",
                                             "012345678905"};
  // Copying the array into a vector lets one comparison check the count, the order and each text,
  // and a failure prints both lists.
  EXPECT_EQ(std::vector<std::string>(m.device.texts.begin(), m.device.texts.end()), expected);
}

TEST(Upnp, ForwardingAPortMakesAUdpAndATcpMappingAndRemovingRemovesBoth) {
  no_proxy_for_loopback direct;
  igd_responder router;
  upnp_manager m;
  m.gateway_url = router.description_url();
  // The same call must give 0 before discovery and 1 after it, so the result hangs on the gateway
  // being known and not on the port's text.
  EXPECT_EQ(m.forward_port("2502"), 0) << "no gateway found yet";
  ASSERT_EQ(m.discover_gateway(), 1);
  ASSERT_EQ(m.forward_port("2502"), 1);
  // Read from the router's side and not from the manager, so this shows what really arrived there.
  // The size is asserted first because the loop indexes both entries, and the order, UDP before
  // TCP, is part of what is checked.
  const auto mappings = router.mappings();
  ASSERT_EQ(mappings.size(), 2u);
  // Both pairs deduce the same type, since the literal decays to a pointer, and so they can share
  // one braced list. The list holds copies that live as long as the loop.
  for (const auto& [mapping, protocol] : {std::pair{mappings[0], "UDP"}, std::pair{mappings[1], "TCP"}}) {
    EXPECT_EQ(mapping.protocol, protocol);
    EXPECT_EQ(mapping.external_port, "2502");
    EXPECT_EQ(mapping.internal_port, "2502");
    EXPECT_EQ(mapping.internal_client, "127.0.0.1");
    EXPECT_EQ(mapping.enabled, "1");
    EXPECT_EQ(mapping.description, "Rovance");
  }
  // From here the manager's own view is checked. Listing asks the router again and fills mappings,
  // external_address and listed together.
  ASSERT_EQ(m.list_port_mappings(), 1);
  EXPECT_TRUE(m.listed);
  EXPECT_EQ(m.external_address, igd_responder::external_ip);
  ASSERT_EQ(m.mappings.size(), 2u);
  EXPECT_EQ(m.mappings[1].protocol, "TCP");
  EXPECT_EQ(m.mappings[1].internal_client, "127.0.0.1");
  // The router holds "1" for this flag, as checked above; the manager's list shows it as "Yes".
  EXPECT_EQ(m.mappings[1].enabled, "Yes");
  EXPECT_EQ(m.mappings[1].external_ip, igd_responder::external_ip);

  ASSERT_EQ(m.remove_forwarding("2502"), 1);
  EXPECT_TRUE(router.mappings().empty());
  // An empty table still counts as a successful listing, and the two entries from the earlier
  // listing must be gone and not kept beside the new result.
  ASSERT_EQ(m.list_port_mappings(), 1);
  EXPECT_TRUE(m.mappings.empty());
  // Removing what is not there fails quietly; a port that is no port never reaches the router.
  EXPECT_EQ(m.remove_forwarding("2502"), 0);
  // The count is taken after the failed removal, so requests made by that call do not disturb it.
  // The three calls below each have one bad argument: a letter after the digits, a port above
  // 65535, and a protocol that is neither UDP nor TCP. An unchanged count shows that they are
  // turned down before any request is sent.
  const std::size_t asked = router.actions().size();
  EXPECT_EQ(m.add_port_mapping("25x", "UDP", "2502", "Rovance"), 0);
  EXPECT_EQ(m.add_port_mapping("70000", "UDP", "2502", "Rovance"), 0);
  EXPECT_EQ(m.add_port_mapping("2502", "ICMP", "2502", "Rovance"), 0);
  EXPECT_EQ(router.actions().size(), asked);
}

TEST(Upnp, NoGatewayLeavesTheManagerAsItWas) {
  no_proxy_for_loopback direct;
  upnp_manager m;
  // The port comes from free_loopback_port and this test serves nothing on it, so the fetch of the
  // description has to fail.
  m.gateway_url = "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/rootDesc.xml";
  EXPECT_EQ(m.discover_gateway(), 0);
  EXPECT_FALSE(m.found);
  EXPECT_EQ(m.list_port_mappings(), 0);
  EXPECT_FALSE(m.listed);
  // A device that is no gateway (no connection service) is not found either.
  loopback_http printer([](const std::string&) {
    // The answer is a well-formed description with a friendly name, so only the absent services
    // can make discovery refuse it.
    return loopback_http::answer("<root><device><deviceType>urn:schemas-upnp-org:device:Printer:1</deviceType>"
                                 "<friendlyName>Printer</friendlyName></device></root>",
                                 200, "text/xml");
  });
  m.gateway_url = printer.address() + "/d.xml";
  EXPECT_EQ(m.discover_gateway(), 0);
  EXPECT_FALSE(m.found);
  // The printer did send its name, so an empty text here shows that a refused device leaves
  // nothing behind in the manager.
  EXPECT_TRUE(m.device.texts[info::friendly_name].empty());
}

TEST(Upnp, TheDescriptionReaderTakesTheRootDeviceAlone) {
  struct description_case {
    const char* what;
    std::string xml;
    info::text text;
    std::string expected;
  };
  // The root has three direct children: one named, one that holds a further device, and one empty.
  // Counting at every depth would give 4, not 3. The empty serviceList has to read as zero
  // services.
  const std::string many = "<root><device><friendlyName>Root</friendlyName><deviceList>" +
                           std::string("<device><friendlyName>Child</friendlyName></device>") +
                           "<device><deviceList><device/></deviceList></device><device/></deviceList>"
                           "<serviceList/></device></root>";
  // Each row reads one description and checks one text. Together they cover names at other depths,
  // prefixes, blanks round a text, entities, the change of encoding, the length limit and input
  // that ends early. In the cut description the name is complete before the cut, so it is kept.
  const description_case cases[] = {
      {"a child's name is not the root's", many, info::friendly_name, "Root"},
      {"direct children are counted", many, info::children, "Yes: 3 children"},
      {"no services", many, info::services, "No: Zero services"},
      {"no children", "<root><device><friendlyName>A</friendlyName></device></root>", info::has_children, "No"},
      {"prefixed elements, a comment and blanks", "<?xml version=\"1.0\"?><!-- <device> --><d:root><d:device>"
                                                  "<d:modelName>\n  M &lt;1&gt;  \n</d:modelName></d:device></d:root>",
       info::model_name, "M <1>"},
      {"UTF-8 to the program's code page", "<root><device><manufacturer>Caf\xC3\xA9</manufacturer></device></root>",
       info::manufacturer, "Caf\xE9"},
      {"a text held to 255 characters", "<root><device><UPC>" + std::string(1000, 'u') + "</UPC></device></root>",
       info::upc, std::string(255, 'u')},
      {"a description cut in a tag", "<root><device><friendlyName>Cut</friendlyName><model", info::friendly_name,
       "Cut"},
      {"a device outside a root is no root device", "<device><friendlyName>Stray</friendlyName></device>",
       info::friendly_name, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh record for each row, so no text from an earlier description can satisfy a later one.
    // The reader is static and needs neither a gateway nor a server.
    info d;
    upnp_manager::read_device_info(c.xml, d);
    EXPECT_EQ(d.texts[c.text], c.expected);
  }
  // Nesting deeper than the reader follows ends the reading without harm.
  std::string deep = "<root><device><friendlyName>Deep</friendlyName>";
  // None of these elements is closed, so the depth reaches 100000. A reader that recursed once per
  // element without a limit could run out of stack here. The name comes before them and must
  // survive.
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  info d;
  upnp_manager::read_device_info(deep, d);
  EXPECT_EQ(d.texts[info::friendly_name], "Deep");
}

// ---- Debian's miniupnpd in a network namespace of the test's own

constexpr const char* daemon_path = "/usr/sbin/miniupnpd";
// This environment variable does two jobs: its value hands the test's folder to the second run of
// this program, and its presence makes that run register the inside case.
constexpr const char* namespace_folder = "QUELMAR_UPNP_NAMESPACE";
constexpr int daemon_port = 5000;  // inside the namespace, where no other port is taken

// The command goes through the shell, so redirections and && work. Only an exit status of 0 counts
// as success.
bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// What the namespace needs; empty when all is there.
std::string missing_for_namespace() {
  for (const char* tool : {daemon_path, "/usr/sbin/nft", "/usr/bin/unshare"})
    if (!std::filesystem::exists(tool)) return std::string(tool) + " is not installed";
  if (std::system("which ip > /dev/null 2>&1") != 0) return "ip is not installed";
  // The tool being installed does not mean the kernel lets this user make a namespace, so one is
  // really made, with a command that does nothing.
  if (!run("unshare -rn true > /dev/null 2>&1")) return "no network namespace can be made here";
  return {};
}

TEST(UpnpDaemon, DebiansMiniupnpdInANamespaceTakesAndDropsTheForwarding) {
  if (const std::string why = missing_for_namespace(); !why.empty()) GTEST_SKIP() << why;
  temp_tree folder;
  const std::string dir = folder.root();
  // This program again, in a namespace of its own: the case below runs the daemon there.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The assignment stands before unshare, so the second run inherits it. -r maps the user to root
  // inside, which setting up interfaces and nftables needs, and -n gives the run a network of its
  // own. The filter picks the inside case alone, and its output lands in the folder because of the
  // cd.
  const std::string command = "cd '" + dir + "' && " + namespace_folder + "='" + dir + "' unshare -rn '" + self +
                              "' --gtest_filter=UpnpDaemonInside.* > inside.txt 2>&1";
  const int status = std::system(command.c_str());
  std::string output;
  platform::read_file(dir + "/inside.txt", output);
  // The daemon is gone with its namespace.
  std::string pid_text;
  // Only the network and user namespaces are new, not the process ids, so the number in the file
  // means the same process here. Signal 0 delivers nothing and only asks whether the process
  // exists. A pid of 0 would address this test's own group, so it never reaches kill.
  if (platform::read_file(dir + "/miniupnpd.pid", pid_text)) {
    const int pid = std::atoi(pid_text.c_str());
    EXPECT_TRUE(pid <= 0 || ::kill(pid, 0) != 0) << "miniupnpd " << pid << " is still running";
  }
  // A skipped case exits with 0 like a passed one, so the skip has to be read from the output and
  // handed on before the status is judged.
  if (output.find("[  SKIPPED ]") != std::string::npos) GTEST_SKIP() << output;
  EXPECT_EQ(status, 0) << output;
  // A filter that matches no case also exits with 0, so the line naming one passed test is
  // required too.
  EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

// The daemon's side, run only inside the namespace (the case is there only when the test above
// starts this program in it).
void inside_the_namespace(const std::string& dir) {
  {
    // The enclosing block closes both streams, so the files are complete on disk before nft and
    // the daemon read them.
    std::ofstream rules(dir + "/rules.nft");
    rules << "table inet filter {\n chain miniupnpd { }\n chain prerouting_miniupnpd { }\n"
             " chain postrouting_miniupnpd { }\n"
             " chain forward { type filter hook forward priority 0; policy accept; jump miniupnpd; }\n"
             " chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }\n"
             " chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; }\n"
             "}\n";
    // The router's outside is a bridge to nowhere; its public address is only a name here.
    std::ofstream conf(dir + "/miniupnpd.conf");
    // ext_ip differs from the address given to wan0 below, so the external address checked at the
    // end can only come from this setting. The allow rule has to cover port 2502, since the deny
    // rule after it refuses the rest.
    conf << "ext_ifname=wan0\next_ip=11.22.33.44\nlistening_ip=lo\nhttp_port=" << daemon_port
         << "\nenable_natpmp=no\nenable_upnp=yes\nsecure_mode=no\nsystem_uptime=yes\n"
            "friendly_name=Namespace router\nuuid=3d3cec3a-8cf0-11e0-98ee-001a6bd2d07b\n"
            "allow 1024-65535 0.0.0.0/0 1024-65535\ndeny 0-65535 0.0.0.0/0 0-65535\n";
  }
  if (!run("ip link set lo up && ip link set lo multicast on && ip link add wan0 type bridge && "
           "ip addr add 198.51.100.2/24 dev wan0 && ip link set wan0 up"))
    GTEST_SKIP() << "the namespace's interfaces could not be made";
  if (!run("nft -f '" + dir + "/rules.nft'")) GTEST_SKIP() << "nftables does not work in this namespace";

  const pid_t daemon = ::fork();
  ASSERT_GE(daemon, 0);
  if (daemon == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the test
    // With -d the daemon stays in the foreground, so the forked pid remains the daemon's own,
    // which the kill and waitpid below rely on.
    const std::string conf = dir + "/miniupnpd.conf", pid = dir + "/miniupnpd.pid", log = dir + "/miniupnpd.log";
    std::freopen(log.c_str(), "w", stdout);
    // Opened for appending, so that the error stream does not write over what stdout has put in
    // the same file.
    std::freopen(log.c_str(), "a", stderr);
    ::execl(daemon_path, daemon_path, "-d", "-f", conf.c_str(), "-P", pid.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  upnp_manager m;
  m.gateway_url = "http://127.0.0.1:" + std::to_string(daemon_port) + "/rootDesc.xml";
  no_proxy_for_loopback direct;
  // The daemon starts alongside this process and may not be listening yet, so discovery is tried
  // again until it succeeds or the limit is reached.
  const bool found = poll_until([&] { return m.discover_gateway() == 1; }, [] {}, 10000);
  // Results are only collected until the daemon has been reaped. A failed ASSERT returns from this
  // function, and one placed in between would skip the kill and the waitpid.
  int forwarded = 0, listed = 0, removed = 0;
  std::vector<upnp_port_mapping> during, after;
  if (found) {
    forwarded = m.forward_port("2502");
    listed = m.list_port_mappings();
    during = m.mappings;
    removed = m.remove_forwarding("2502");
    m.list_port_mappings();
    after = m.mappings;
  }
  ::kill(daemon, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(daemon, &status, 0), daemon);
  std::string log;
  // Read after the daemon has ended, so the log shown with a failure is whole.
  platform::read_file(dir + "/miniupnpd.log", log);
  ASSERT_TRUE(found) << log;
  EXPECT_EQ(m.internal_address, "127.0.0.1");
  EXPECT_EQ(m.device.texts[info::friendly_name], "Namespace router");
  EXPECT_EQ(m.device.texts[info::parent], "This is a topmost device");
  EXPECT_EQ(forwarded, 1) << log;
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(m.external_address, "11.22.33.44");
  ASSERT_EQ(during.size(), 2u) << log;
  for (const auto& mapping : during) {
    EXPECT_EQ(mapping.external_port, "2502");
    EXPECT_EQ(mapping.internal_client, "127.0.0.1");
    EXPECT_EQ(mapping.description, "Rovance");
  }
  EXPECT_EQ(removed, 1);
  EXPECT_TRUE(after.empty());
}

// Written out by hand because TEST would register the case in every run, while this one may exist
// only inside the namespace.
class inside_case : public ::testing::Test {
 public:
  explicit inside_case(std::string dir) : dir_(std::move(dir)) {}
  void TestBody() override { inside_the_namespace(dir_); }

 private:
  std::string dir_;
};

// The lambda runs during static initialisation, so the case is registered before the tests are
// run, as RegisterTest requires. Without the variable nothing is registered. The constant itself
// is never read.
[[maybe_unused]] const bool inside_registered = [] {
  if (const char* dir = std::getenv(namespace_folder))
    ::testing::RegisterTest("UpnpDaemonInside", "TheDaemonForwardsAndRemoves", nullptr, nullptr, __FILE__, __LINE__,
                            [d = std::string(dir)]() -> ::testing::Test* { return new inside_case(d); });
  return true;
}();

}  // namespace
