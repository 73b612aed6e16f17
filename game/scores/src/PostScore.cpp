#include "game/scores/PostScore.h"

#include <atomic>
#include <charconv>
#include <utility>
#include <optional>
#include <string>

#include "game/core/Settings.h"
#include "game/scores/ScoreRecordCodec.h"
#include "kengine/core/Log.h"
#include "win32/wininet.h"

namespace fennicks::game {
namespace {

constexpr const char* kAgent = "Mozilla/4.0 (compatible; MSIE 5.0; Windows 98)";

struct InternetHandle {
  HINTERNET h = nullptr;
  explicit InternetHandle(HINTERNET handle) : h(handle) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() {
    if (h != nullptr) InternetCloseHandle(h);
  }
  explicit operator bool() const { return h != nullptr; }
};

// "host" or "host:port"; the port is 80 unless one is given.
void SplitAddress(const std::string& address, std::string& host, INTERNET_PORT& port) {
  host = address;
  port = INTERNET_DEFAULT_HTTP_PORT;
  const std::size_t colon = address.rfind(':');
  if (colon == std::string::npos || address.find(':') != colon) return;
  unsigned value = 0;
  const char* first = address.data() + colon + 1;
  const char* last = address.data() + address.size();
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{} || end != last || first == last || value == 0 || value > 65535) return;
  host = address.substr(0, colon);
  port = static_cast<INTERNET_PORT>(value);
}

// What the request needs, read from the settings on the game's thread.
struct PostRequest {
  std::string host;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
  std::string object;  // empty: the record is too long to send
  DWORD timeoutMs = 0;
};

struct PostOutcome {
  bool posted = false;
  std::string log;  // for the game's thread to log
  bool setsError = false;  // the log line also sets the engine's error code
};

PostRequest MakeRequest(std::string_view name, std::int32_t score, std::uint32_t uid) {
  PostRequest request;
  SplitAddress(gameSettings.serverAddress, request.host, request.port);
  request.timeoutMs = scorePostTimeoutMs;
  // A name too long for the request buffer is refused, not cut short.
  if (const std::optional<std::string> encoded = UrlEncode(ScrambleScoreRecord(BuildScoreRecord(score, name, uid))))
    request.object = gameSettings.serverPath + "?data=" + *encoded;
  return request;
}

// The handles of one post. Made on the game's thread: none of these calls waits
// on the network. Only the transfer may run on another thread, and closing the
// session from the game's thread cancels it.
struct PostHandles {
  InternetHandle internet{nullptr};
  InternetHandle connection{nullptr};
  InternetHandle request{nullptr};
};

// Null request: the outcome says why.
PostOutcome Open(const PostRequest& r, PostHandles& h) {
  if (InternetAttemptConnect(0) != ERROR_SUCCESS) return {};
  h.internet.h = InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!h.internet) return {};
  DWORD timeout = r.timeoutMs;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    InternetSetOptionA(h.internet.h, option, &timeout, sizeof timeout);
  }
  h.connection.h = InternetConnectA(h.internet.h, r.host.c_str(), r.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (!h.connection) return {false, "\nCannot connect to '" + r.host + "' to post score record.\n", true};
  if (r.object.empty()) return {false, "\nCannot post score record. The record is too long.\n"};
  h.request.h = HttpOpenRequestA(h.connection.h, "GET", r.object.c_str(), nullptr, nullptr, nullptr,
                                 INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  return {};
}

// The part that waits for the server; it touches the request handle only.
PostOutcome Transfer(HINTERNET request) {
  if (HttpSendRequestA(request, nullptr, 0, nullptr, 0) == FALSE)
    return {false, "\nCannot post score record. Failed to send data.\n"};
  DWORD status = 0;
  DWORD length = sizeof status;
  if (HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr) == FALSE ||
      status < 200 || status > 299)
    return {false, "\nCannot post score record. The server answered " + std::to_string(status) + ".\n"};
  return {true, {}};
}

bool Finish(const PostOutcome& outcome) {
  if (outcome.log.empty()) return outcome.posted;
  if (outcome.setsError)
    KEngine::LogError(1, "%s", outcome.log.c_str());
  else
    KEngine::Log("%s", outcome.log.c_str());
  return outcome.posted;
}

}  // namespace

bool PostScore(std::string_view name, std::int32_t score, std::uint32_t uid) {
  PostHandles handles;
  const PostOutcome opened = Open(MakeRequest(name, score, uid), handles);
  if (!handles.request) return Finish(opened);
  return Finish(Transfer(handles.request.h));
}

struct ScorePost::State {
  PostHandles handles;
  std::atomic<bool> done{false};
  PostOutcome outcome;
};

ScorePost::ScorePost(std::string_view name, std::int32_t score, std::uint32_t uid)
    : state(std::make_unique<State>()) {
  state->outcome = Open(MakeRequest(name, score, uid), state->handles);
  if (!state->handles.request) {
    state->done = true;
    return;
  }
  worker = std::thread([s = state.get()] {
    s->outcome = Transfer(s->handles.request.h);
    s->done.store(true, std::memory_order_release);
  });
}

ScorePost::~ScorePost() {
  // Closing the session cancels a request still waiting, so the join is short;
  // the other handles close after it.
  if (worker.joinable()) {
    InternetCloseHandle(std::exchange(state->handles.internet.h, nullptr));
    worker.join();
  }
}

std::optional<bool> ScorePost::Result() {
  if (!state->done.load(std::memory_order_acquire)) return std::nullopt;
  if (worker.joinable()) worker.join();
  if (!handedBack) {
    handedBack = true;
    result = Finish(state->outcome);
  }
  return result;
}

}  // namespace fennicks::game
