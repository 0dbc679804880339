#pragma once
// Result codes of a port session's operations.

namespace ports {

enum SessionResult : int {
  kSessionOk = 0,
  kNoDispatchInterface = -50,  // the session has no driver control
  kCreateRefused = -60,        // port name empty or CreatePort refused
  kDeleteRefused = -70,        // DeletePort refused
  kNotCreated = -80,           // connect on a session without a driver port
  kReceiveFailed = -90,        // receive failure (worker to session)
  kDeliveryFailed = -100,      // the driver accepted nothing 100 times in a row
  kConnectFailed = -200,       // socket creation or connection failed
};

}  // namespace ports
