#include "LatencyRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <string>

namespace benchconv {

namespace {

using TClock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("latency relay: " + what + ": " + std::strerror(errno));
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(uint16_t(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Small messages leave at once: the delay is the relay's alone, not Nagle's.
void SendAtOnce(int socket) {
  const int on = 1;
  setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool SendAll(int socket, const std::string& bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// Bytes read from one socket, written to the other once their delay has passed.
class TDirection {
 public:
  // Each piece read is counted in reads when one is given.
  TDirection(int from, int to, std::chrono::microseconds delay, std::atomic<long>* reads)
      : from_(from), to_(to), delay_(delay), reads_(reads) {}

  // Reads until the sending side ends or the link breaks; the end travels late as well.
  void Read() {
    std::string buffer(64 * 1024, '\0');
    for (;;) {
      const ssize_t n = recv(from_, buffer.data(), buffer.size(), 0);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0 && reads_) ++*reads_;
      Push(n > 0 ? buffer.substr(0, size_t(n)) : std::string(), n <= 0);
      if (n <= 0) return;
    }
  }

  // Answers false when the receiving side refused bytes (the link is broken).
  bool Write() {
    // The sleeps below end within microseconds rather than the default 50 us slack.
    prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    for (;;) {
      TChunk chunk = Pop();
      if (chunk.End) {
        shutdown(to_, SHUT_WR);
        return true;
      }
      if (!SendAll(to_, chunk.Bytes)) return false;
    }
  }

 private:
  struct TChunk {
    TClock::time_point Due;
    std::string Bytes;
    bool End = false;
  };

  void Push(std::string bytes, bool end) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      chunks_.push_back({TClock::now() + delay_, std::move(bytes), end});
    }
    ready_.notify_one();
  }

  // The oldest chunk, once it is due.
  TChunk Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !chunks_.empty(); });
    const TClock::time_point due = chunks_.front().Due;
    lock.unlock();
    std::this_thread::sleep_until(due);
    lock.lock();
    TChunk chunk = std::move(chunks_.front());
    chunks_.pop_front();
    return chunk;
  }

  const int from_, to_;
  const std::chrono::microseconds delay_;
  std::atomic<long>* const reads_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<TChunk> chunks_;
};

}  // namespace

// A client's connection and the relay's own connection to the target, with a reader and a
// writer thread for each direction.
class TLatencyRelay::TLink {
 public:
  TLink(int client, int server, std::chrono::microseconds delay, std::atomic<long>& clientSends)
      : client_(client),
        server_(server),
        up_(client, server, delay, &clientSends),
        down_(server, client, delay, nullptr) {
    for (TDirection* direction : {&up_, &down_}) {
      threads_.emplace_back([this, direction] {
        Run([direction] {
          direction->Read();
          return true;
        });
      });
      threads_.emplace_back([this, direction] { Run([direction] { return direction->Write(); }); });
    }
  }
  ~TLink() {
    Break();
    for (std::thread& thread : threads_) thread.join();
    close(client_);
    close(server_);
  }
  TLink(const TLink&) = delete;
  TLink& operator=(const TLink&) = delete;

  bool Ended() const { return running_ == 0; }

  // Both sockets stop: the readers see their end, which brings the writers to theirs.
  void Break() {
    shutdown(client_, SHUT_RDWR);
    shutdown(server_, SHUT_RDWR);
  }

 private:
  template <typename TBody>
  void Run(TBody body) {
    if (!body()) Break();
    --running_;
  }

  const int client_, server_;
  TDirection up_, down_;
  std::atomic<int> running_{4};
  std::vector<std::thread> threads_;
};

TLatencyRelay::TLatencyRelay(int targetPort, std::chrono::microseconds oneWayDelay)
    : targetPort_(targetPort), delay_(oneWayDelay) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) Fail("socket");
  sockaddr_in address = Loopback(0);
  socklen_t length = sizeof address;
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(listener_);
    Fail("listening on the loopback");
  }
  port_ = ntohs(address.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

TLatencyRelay::~TLatencyRelay() {
  stopping_ = true;
  acceptor_.join();
  close(listener_);
  std::lock_guard<std::mutex> lock(linksMutex_);
  links_.clear();
}

void TLatencyRelay::AcceptLoop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 50) > 0) Accept();
    JoinEndedLinks();
  }
}

void TLatencyRelay::Accept() {
  const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_in target = Loopback(targetPort_);
  if (server < 0 ||
      connect(server, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    // The client sees its connection refused, as it would without the relay.
    if (server >= 0) close(server);
    close(client);
    return;
  }
  SendAtOnce(client);
  SendAtOnce(server);
  std::lock_guard<std::mutex> lock(linksMutex_);
  links_.push_back(std::make_unique<TLink>(client, server, delay_, clientSends_));
}

void TLatencyRelay::JoinEndedLinks() {
  std::lock_guard<std::mutex> lock(linksMutex_);
  std::erase_if(links_, [](const std::unique_ptr<TLink>& link) { return link->Ended(); });
}

}  // namespace benchconv
