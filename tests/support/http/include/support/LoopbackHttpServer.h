// An HTTP server on 127.0.0.1 that records each request and answers every one
// with a fixed status, or never answers at all (to test timeouts).
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fennicks::test {

struct HttpRequest {
  std::string method;
  std::string target;  // as on the request line
  std::vector<std::string> headers;
};

class LoopbackHttpServer {
 public:
  // status 0: read requests but never answer, keeping the connection open.
  explicit LoopbackHttpServer(int status = 200);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::uint16_t Port() const { return port; }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }
  std::vector<HttpRequest> Requests();

 private:
  void Run();
  void Serve(int client);

  int status;
  int listener = -1;
  std::uint16_t port = 0;
  std::atomic<bool> stopping{false};
  std::mutex mutex;
  std::vector<HttpRequest> requests;
  std::vector<int> heldClients;
  std::thread thread;
};

// A loopback port nobody listens on: connecting to it is refused.
std::uint16_t UnusedLoopbackPort();

}  // namespace fennicks::test
