// The checks on a port definition given on the command line.

#include <gtest/gtest.h>

#include "ports/port_arguments.h"
#include "ports/port_session.h"

namespace ports {
namespace {

using Args = std::vector<std::string>;

// Replaces the value after each occurrence of option. The bound i + 1 < size keeps an option given
// last from reading past the end, and an absent option leaves the list unchanged.
Args With(Args base, const std::string& option, const std::string& value) {
  for (size_t i = 0; i + 1 < base.size(); ++i) {
    if (base[i] == option) base[i + 1] = value;
  }
  return base;
}

// Appends more arguments, used here to give an option a second time.
Args Plus(Args base, const Args& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// A definition that passes every check; the mixed-case hardware address shows that hex digits of
// either case are accepted.
const Args kGood = {"COM7", "--ip", "127.0.0.1", "--tcp", "9202", "--hw", "00204a0000Ff",
                    "--device-port", "2"};

TEST(PortArguments, AGoodDefinition) {
  Args args = kGood;
  args.push_back("--rfc2217");
  // The second argument lists the machine's hardware serial port numbers: with {1, 2}, COM7 is
  // free but COM2 is refused.
  auto result = ParsePortAdd(args, {1, 2});
  // On failure the variant holds the message, printed so that a failing run says why.
  ASSERT_TRUE(std::holds_alternative<PortAddRequest>(result)) << std::get<std::string>(result);
  const auto& request = std::get<PortAddRequest>(result);
  EXPECT_EQ(request.number, 7);
  EXPECT_EQ(request.definition.name, "COM7");
  EXPECT_EQ(request.definition.ip_address, "127.0.0.1");
  EXPECT_EQ(request.definition.tcp_port, "9202");
  EXPECT_EQ(request.definition.hardware_address, "00204a0000Ff");
  EXPECT_EQ(request.definition.device_port, 2);
  // No option asks for auto-connect, yet the flag is set without an option of its own.
  EXPECT_EQ(request.definition.flags, kPortFlagAutoConnect | kPortFlagRfc2217);

  args.push_back("--strict-baud");
  // With strict baud added the flags read 0x7, and an empty hardware list refuses nothing.
  EXPECT_EQ(std::get<PortAddRequest>(ParsePortAdd(args, {})).definition.flags, 0x7u);
  // The name is matched without regard to case, and 255 is still in range.
  args[0] = "com255";
  EXPECT_EQ(std::get<PortAddRequest>(ParsePortAdd(args, {})).number, 255);
}

TEST(PortArguments, BadInputIsRefusedWithTheReason) {
  struct Case {
    Args args;
    std::string message;
  };
  const std::string kNotOneDevice =
      " is not the dotted IPv4 address of one device (such as 192.0.2.7; not 0.0.0.0, a broadcast or a "
      "multicast address)";
  // Four copies of the good definition, each with only its port name changed.
  Args first_com0 = kGood, first_com256 = kGood, first_com2 = kGood, first_lpt = kGood;
  first_com0[0] = "COM0";
  first_com256[0] = "COM256";
  first_com2[0] = "COM2";
  first_lpt[0] = "LPT1";
  // Keeps the name, --ip and --tcp with their values, then adds --device-port 0, so --hw alone is
  // absent.
  Args missing_hw(kGood.begin(), kGood.begin() + 5);
  missing_hw.insert(missing_hw.end(), {"--device-port", "0"});
  // Each case must fail with exactly this message, and each has one fault, so the order of the
  // checks cannot change which message it gets.
  const Case cases[] = {
      {first_com0, "\"COM0\" is not a port name from COM1 to COM255"},
      {first_com256, "\"COM256\" is not a port name from COM1 to COM255"},
      {first_lpt, "\"LPT1\" is not a port name from COM1 to COM255"},
      {first_com2, "COM2 is a hardware serial port of this machine"},
      {With(kGood, "--ip", "localhost"), "\"localhost\"" + kNotOneDevice},
      {With(kGood, "--ip", "127.1"), "\"127.1\"" + kNotOneDevice},
      // Addresses that name no single device server.
      {With(kGood, "--ip", "0.0.0.0"), "\"0.0.0.0\"" + kNotOneDevice},
      {With(kGood, "--ip", "255.255.255.255"), "\"255.255.255.255\"" + kNotOneDevice},
      {With(kGood, "--ip", "224.0.0.1"), "\"224.0.0.1\"" + kNotOneDevice},
      {With(kGood, "--ip", "239.255.255.250"), "\"239.255.255.250\"" + kNotOneDevice},
      // The last of two values must not win silently.
      {Plus(kGood, {"--ip", "127.0.0.2"}), "--ip is given more than once"},
      {Plus(kGood, {"--device-port", "3"}), "--device-port is given more than once"},
      {Plus(kGood, {"--rfc2217", "--rfc2217"}), "--rfc2217 is given more than once"},
      {With(kGood, "--tcp", "0"), "\"0\" is not a TCP port from 1 to 65535"},
      {With(kGood, "--tcp", "65536"), "\"65536\" is not a TCP port from 1 to 65535"},
      {With(kGood, "--tcp", "-5"), "\"-5\" is not a TCP port from 1 to 65535"},
      {With(kGood, "--hw", "00204A00000"), "\"00204A00000\" is not a hardware address of 12 hexadecimal digits"},
      {With(kGood, "--hw", "00204A00000G"), "\"00204A00000G\" is not a hardware address of 12 hexadecimal digits"},
      {With(kGood, "--device-port", "x"), "\"x\" is not a device port number from 0 to 255"},
      {missing_hw, "missing --hw"},
      {{"COM7", "--ip"}, "--ip needs a value"},
      {{"COM7", "--bogus"}, "unknown argument \"--bogus\""},
      {{}, "missing the port name (COM1 to COM255)"},
  };
  for (const Case& c : cases) {
    auto result = ParsePortAdd(c.args, {1, 2});
    // ASSERT stops at the first case that parses, because reading a string from a variant that
    // holds a request would throw.
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.message;
    EXPECT_EQ(std::get<std::string>(result), c.message);
  }
}

}  // namespace
}  // namespace ports
