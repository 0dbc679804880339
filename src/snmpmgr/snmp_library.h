#pragma once
// The library started for a scope: programs without the application's network
// context (tools, the simulator, tests) hold one while they use sessions. The
// library keeps one record per process, so only one may live at a time.

#include "snmp/winsnmp.h"

namespace snmpmgr {

class SnmpLibrary {
 public:
  SnmpLibrary() : started_(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) != 0) {
    if (started_) SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1);
  }
  ~SnmpLibrary() {
    if (started_) SnmpCleanup();
  }
  SnmpLibrary(const SnmpLibrary&) = delete;
  SnmpLibrary& operator=(const SnmpLibrary&) = delete;
  bool started() const { return started_; }

 private:
  bool started_;
};

}  // namespace snmpmgr
