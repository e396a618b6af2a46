#pragma once
// The remote interface on the window: the server's step at the end of every cycle and its
// answers between cycles, the unique identifier read at each connection, and the commands that
// belong to no other feature. While a client is connected, nobody is expected to answer boxes.

#include <memory>

#include "feature/feature_context.h"

namespace vkc {

class RemoteServer;

class RemoteFeature : public Feature {
 public:
  explicit RemoteFeature(FeatureContext& context);
  ~RemoteFeature() override;

  RemoteServer& server() { return *server_; }

 private:
  void run();

  FeatureContext& context_;
  std::unique_ptr<RemoteServer> server_;
  bool endpointSet_ = false;
};

}  // namespace vkc
