#pragma once
// A TCP relay on the loopback that stands for a server some distance away: every byte a
// client sends reaches the target port, and every byte back reaches the client, each
// direction late by the same delay. Bytes are delayed, not throttled: what arrives while
// earlier bytes wait is on its way too, as on a real link. Only the connections made to the
// relay are slowed; the machine's network settings stay as they are.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace benchconv {

class TLatencyRelay {
 public:
  // Listens on a free loopback port; each connection accepted is relayed to targetPort.
  TLatencyRelay(int targetPort, std::chrono::microseconds oneWayDelay);
  ~TLatencyRelay();
  TLatencyRelay(const TLatencyRelay&) = delete;
  TLatencyRelay& operator=(const TLatencyRelay&) = delete;

  int Port() const { return port_; }
  std::chrono::microseconds OneWayDelay() const { return delay_; }
  // Pieces of data the clients have sent so far, as the relay received them: in a protocol
  // of requests and answers, about one a round trip.
  long ClientSends() const { return clientSends_; }

 private:
  class TLink;

  void AcceptLoop();
  void Accept();
  void JoinEndedLinks();

  const int targetPort_;
  const std::chrono::microseconds delay_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<long> clientSends_{0};
  std::mutex linksMutex_;
  std::vector<std::unique_ptr<TLink>> links_;
  std::thread acceptor_;
};

}  // namespace benchconv
