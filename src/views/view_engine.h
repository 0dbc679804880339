#pragma once
// What a view node keeps of its discovery engine. The engine itself lives in
// src/discovery (DiscoverySearch implements this); the views only create it
// through a factory, keep it for the node's life, and stop it before the node
// goes away.

namespace views {

class ViewEngine {
 public:
  virtual ~ViewEngine() = default;
  // Cancels a running search and returns once its worker thread has ended.
  virtual void StopAndJoin() = 0;
};

}  // namespace views
