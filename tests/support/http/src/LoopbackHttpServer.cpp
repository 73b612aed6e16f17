/*
 * Accepts loopback connections on one background thread, reads a request head from each, records
 * it and sends the fixed reply. Run takes the connections and Serve handles them one after
 * another, so a client that is slow to finish its head holds up the next. The request list is
 * shared with the test's thread under the mutex, while heldClients is touched by others only after
 * the thread has been joined.
 */
#include "support/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace fennicks::test {
namespace {

// The zeroed address asks for port 0, so the system picks a free one and getsockname reads back
// which it was.
int BindLoopback(std::uint16_t& port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    throw std::runtime_error("bind");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Takes the head without its closing blank line. "GET /a HTTP/1.1" gives the method GET and the
// target /a; a first line with fewer than two spaces leaves both empty.
HttpRequest Parse(const std::string& head) {
  HttpRequest request;
  std::size_t lineEnd = head.find("\r\n");
  const std::string first = head.substr(0, lineEnd);
  const std::size_t space1 = first.find(' ');
  const std::size_t space2 = first.rfind(' ');
  if (space1 != std::string::npos && space2 > space1) {
    request.method = first.substr(0, space1);
    request.target = first.substr(space1 + 1, space2 - space1 - 1);
  }
  while (lineEnd != std::string::npos) {
    const std::size_t next = head.find("\r\n", lineEnd + 2);
    std::string line = head.substr(lineEnd + 2, next == std::string::npos ? std::string::npos : next - lineEnd - 2);
    if (!line.empty()) request.headers.push_back(std::move(line));
    lineEnd = next;
  }
  return request;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(int status) : status(status) {
  listener = BindLoopback(port);
  if (listen(listener, 8) != 0) {
    close(listener);
    throw std::runtime_error("listen");
  }
  // Started last, once the port is known and the socket listens, because Run uses the listener at
  // once.
  thread = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Both loops wait at most 20 ms per poll before they look at this flag, so the join is short
  // even with an idle client.
  stopping = true;
  thread.join();
  for (int fd : heldClients) close(fd);
  close(listener);
}

std::vector<HttpRequest> LoopbackHttpServer::Requests() {
  const std::lock_guard lock(mutex);
  return requests;
}

void LoopbackHttpServer::Run() {
  while (!stopping) {
    pollfd p{listener, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client >= 0) Serve(client);
  }
}

void LoopbackHttpServer::Serve(int client) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536 && !stopping) {
    pollfd p{client, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    const ssize_t got = recv(client, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  {
    const std::lock_guard lock(mutex);
    // Recorded before the reply is sent, so a client that has its answer will find its request in
    // Requests(). A head cut short by a disconnect is recorded as far as it came.
    requests.push_back(Parse(head.substr(0, head.find("\r\n\r\n"))));
  }
  if (status == 0) {
    heldClients.push_back(client);  // closed when the server stops
    return;
  }
  const std::string reply = "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
  (void)send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
  close(client);
}

std::uint16_t UnusedLoopbackPort() {
  std::uint16_t port = 0;
  // The port was bound but never put into listening, and is free again after the close.
  close(BindLoopback(port));
  return port;
}

}  // namespace fennicks::test
