#pragma once
// A COM port control server: ser2net serving one end ("a") of a socat pty
// pair on loopback; the test plays the device on the other end ("b").

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/loopback_socket.h"

// A loopback TCP port that is free now.
inline uint16_t FreeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = test_support::LoopbackAddress(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline bool Accepts(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = test_support::LoopbackAddress(port);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

class Ser2NetPeer {
 public:
  // `line`: the settings ser2net gives its device at every new connection.
  explicit Ser2NetPeer(const std::string& dir, const std::string& line = "115200n81")
      : device_(dir + "/a"), far_end_(dir + "/b"), port_(FreeLoopbackPort()) {
    socat_ = std::make_unique<test_support::ChildProcess>(std::vector<std::string>{
        "/usr/bin/socat", "pty,raw,echo=0,link=" + device_, "pty,raw,echo=0,link=" + far_end_});
    for (int i = 0; i < 200 && (::access(device_.c_str(), F_OK) != 0 || ::access(far_end_.c_str(), F_OK) != 0); ++i)
      ::usleep(10000);
    const std::string config = dir + "/ser2net.yaml";
    std::ofstream(config) << "connection: &vport\n"
                          << "  accepter: telnet(rfc2217),tcp,127.0.0.1," << port_ << "\n"
                          << "  connector: serialdev," << device_ << "," << line << ",local\n";
    // -n: stay in the foreground, so the test owns the process; -u: no UUCP locks.
    ser2net_ = std::make_unique<test_support::ChildProcess>(
        std::vector<std::string>{"/usr/sbin/ser2net", "-n", "-u", "-c", config});
    for (int i = 0; i < 300 && !Accepts(port_); ++i) ::usleep(10000);
  }
  ~Ser2NetPeer() {
    ser2net_.reset();  // killed and waited for
    socat_.reset();
  }
  std::string port_text() const { return std::to_string(port_); }
  const std::string& device() const { return device_; }      // ser2net's end
  const std::string& far_end() const { return far_end_; }    // the test's end

 private:
  std::string device_, far_end_;
  uint16_t port_;
  std::unique_ptr<test_support::ChildProcess> socat_, ser2net_;
};
