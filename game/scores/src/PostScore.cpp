#include "game/scores/PostScore.h"

#include <charconv>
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

}  // namespace

bool PostScore(std::string_view name, std::int32_t score, std::uint32_t uid) {
  if (InternetAttemptConnect(0) != ERROR_SUCCESS) return false;
  InternetHandle internet(InternetOpenA(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!internet) return false;
  DWORD timeout = scorePostTimeoutMs;
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    InternetSetOptionA(internet.h, option, &timeout, sizeof timeout);
  }
  std::string host;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
  SplitAddress(gameSettings.serverAddress, host, port);
  InternetHandle connection(
      InternetConnectA(internet.h, host.c_str(), port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) {
    KEngine::LogError(1, "\nCannot connect to '%s' to post score record.\n", host.c_str());
    return false;
  }
  // A name too long for the request buffer is refused, not cut short.
  const std::optional<std::string> encoded = UrlEncode(ScrambleScoreRecord(BuildScoreRecord(score, name, uid)));
  if (!encoded) {
    KEngine::Log("\nCannot post score record. The record is too long.\n");
    return false;
  }
  const std::string object = gameSettings.serverPath + "?data=" + *encoded;
  InternetHandle request(HttpOpenRequestA(connection.h, "GET", object.c_str(), nullptr, nullptr, nullptr,
                                          INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
  if (!request) return false;
  if (HttpSendRequestA(request.h, nullptr, 0, nullptr, 0) == FALSE) {
    KEngine::Log("\nCannot post score record. Failed to send data.\n");
    return false;
  }
  DWORD status = 0;
  DWORD length = sizeof status;
  if (HttpQueryInfoA(request.h, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr) == FALSE ||
      status < 200 || status > 299) {
    KEngine::Log("\nCannot post score record. The server answered %u.\n", static_cast<unsigned>(status));
    return false;
  }
  return true;
}

}  // namespace fennicks::game
