/*
 * Answers WinINet's calls for plain HTTP by means of libcurl. Handles are addresses of objects in
 * a locked table; a connection copies its session's settings and a request its connection's, so an
 * option set on a parent later does not reach handles already opened. Nothing touches the network
 * until the send, which runs one blocking transfer, throws the body away and keeps the status code
 * for the query call. The handles of one session also share a small locked state, through which
 * closing the session handle on another thread stops a running transfer.
 */
#include "win32/wininet.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace {

enum class Kind { Internet, Connection, Request };

// Shared by a session and every handle made under it. Closing the session
// handle from another thread cancels a request that is waiting, as WinINet
// does: the flag stops the transfer and the socket is shut down at once.
struct Session {
  // Guards the two fields below, which the sending thread uses from curl's callbacks and the
  // closing thread from Close.
  std::mutex mutex;
  bool closed = false;
  curl_socket_t socket = CURL_SOCKET_BAD;

  void Close() {
    const std::lock_guard lock(mutex);
    closed = true;
    // Shut down, not closed: curl still owns the descriptor and closes it through CloseSocket.
    // Closing it here could free the number for another file that curl would then close. The
    // shutdown alone wakes a transfer that is waiting on it.
    if (socket != CURL_SOCKET_BAD) ::shutdown(socket, SHUT_RDWR);
  }
  bool Closed() {
    const std::lock_guard lock(mutex);
    return closed;
  }
};

// One type serves all three kinds of handle. Fields that a kind does not use yet keep their
// defaults until a child fills them in.
struct InternetObject {
  Kind kind;
  DWORD connectMs = 10000;
  DWORD sendMs = 10000;
  DWORD receiveMs = 10000;
  std::string agent;
  std::string host;
  INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
  std::string verb;
  std::string object;
  DWORD flags = 0;
  long status = 0;  // 0 until a response came back
  // A new object starts a session of its own; copying one, as Child does, copies the pointer and
  // so joins the parent's session.
  std::shared_ptr<Session> session = std::make_shared<Session>();
};

// Every open handle; a handle not listed here is refused rather than followed.
std::mutex handlesMutex;
std::map<HINTERNET, std::unique_ptr<InternetObject>> handles;

HINTERNET Register(std::unique_ptr<InternetObject> object) {
  const std::lock_guard lock(handlesMutex);
  // Read before the move, which leaves the local pointer null.
  HINTERNET h = object.get();
  handles.emplace(h, std::move(object));
  return h;
}

// The lock covers the lookup only. The pointer is good until that handle is closed.
InternetObject* Find(HINTERNET h) {
  const std::lock_guard lock(handlesMutex);
  auto it = handles.find(h);
  return it != handles.end() ? it->second.get() : nullptr;
}

InternetObject* As(HINTERNET h, Kind kind) {
  InternetObject* object = Find(h);
  if (object == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (object->kind != kind) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return object;
}

// The copy carries over the agent, host, port, timeouts and the shared session. The status is
// cleared because the new handle has had no response.
std::unique_ptr<InternetObject> Child(const InternetObject& parent, Kind kind) {
  auto object = std::make_unique<InternetObject>(parent);
  object->kind = kind;
  object->status = 0;
  return object;
}

// WinINet reads 0 as "wait for ever": every wait here stays bounded.
constexpr DWORD kLongestWaitMs = 60000;
// 0 and 90000 both give 60000, while 5000 stays 5000.
DWORD Bounded(DWORD ms) { return ms == 0 ? kLongestWaitMs : std::min(ms, kLongestWaitMs); }

bool InitCurl() {
  static std::once_flag once;
  static bool ready = false;
  // Concurrent first callers wait for the one that runs the initialisation. Its result is kept, so
  // a failure is not tried again.
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

// Claims every byte as handled, since curl takes a smaller count as a write error and stops. With
// no callback set, curl would print the body to standard output.
std::size_t Discard(char*, std::size_t size, std::size_t count, void*) { return size * count; }

DWORD ErrorOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
    default: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
  }
}

// The socket is known to the session while it is open, so that a close from
// another thread can shut it down; it is forgotten before it is closed.
curl_socket_t OpenSocket(void* data, curlsocktype, curl_sockaddr* address) {
  auto* session = static_cast<Session*>(data);
  const std::lock_guard lock(session->mutex);
  // Checked under the lock that Close takes, so there is no gap: either this sees the flag and
  // curl gets no socket, or Close sees the socket recorded below.
  if (session->closed) return CURL_SOCKET_BAD;
  const curl_socket_t s = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (s != CURL_SOCKET_BAD) session->socket = s;
  return s;
}

int CloseSocket(void* data, curl_socket_t s) {
  auto* session = static_cast<Session*>(data);
  {
    const std::lock_guard lock(session->mutex);
    // Curl may open a second socket before it closes the first, so only the one on record is
    // forgotten. Clearing it before the close keeps Close from shutting down a number that already
    // belongs to something else.
    if (session->socket == s) session->socket = CURL_SOCKET_BAD;
  }
  return ::close(s);
}

// A non-zero result makes curl give up with CURLE_ABORTED_BY_CALLBACK. This also covers times when
// there is no socket to shut down, such as the name lookup.
int Progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Session*>(data)->Closed() ? 1 : 0;
}

// Frees the handle and the header list on every way out of the send, including the early returns.
struct CurlEasy {
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  ~CurlEasy() {
    curl_slist_free_all(headers);
    if (curl != nullptr) curl_easy_cleanup(curl);
  }
};

}  // namespace

// Contacts no server; it only tells whether curl could be initialised.
DWORD WINAPI InternetAttemptConnect(DWORD) { return InitCurl() ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY; }

HINTERNET WINAPI InternetOpenA(LPCSTR agent, DWORD, LPCSTR, LPCSTR, DWORD) {
  if (!InitCurl()) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto object = std::make_unique<InternetObject>();
  object->kind = Kind::Internet;
  object->agent = agent != nullptr ? agent : "";
  return Register(std::move(object));
}

HINTERNET WINAPI InternetConnectA(HINTERNET internet, LPCSTR serverName, INTERNET_PORT port, LPCSTR, LPCSTR,
                                  DWORD service, DWORD, DWORD_PTR) {
  InternetObject* parent = As(internet, Kind::Internet);
  if (parent == nullptr) return nullptr;
  // The name is later pasted into a URL, where these characters would end the host or turn part of
  // it into user information. A colon is let through for IPv6 literals.
  if (service != INTERNET_SERVICE_HTTP || serverName == nullptr || *serverName == '\0' ||
      std::strpbrk(serverName, "/?#@ ") != nullptr) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  auto object = Child(*parent, Kind::Connection);
  object->host = serverName;
  object->port = port != 0 ? port : INTERNET_DEFAULT_HTTP_PORT;
  return Register(std::move(object));
}

HINTERNET WINAPI HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR objectName, LPCSTR, LPCSTR, LPCSTR*,
                                  DWORD flags, DWORD_PTR) {
  InternetObject* parent = As(connection, Kind::Connection);
  if (parent == nullptr) return nullptr;
  std::string target = objectName != nullptr && *objectName != '\0' ? objectName : "/";
  // The target goes on the request line as it is: refuse what would split it.
  for (unsigned char c : target) {
    if (c <= 0x20 || c >= 0x7F) {
      SetLastError(ERROR_INTERNET_INVALID_URL);
      return nullptr;
    }
  }
  // A relative name such as "index.html" becomes "/index.html". The target cannot be empty here,
  // because an empty name was replaced by "/" above.
  if (target.front() != '/') target.insert(0, 1, '/');
  auto object = Child(*parent, Kind::Request);
  object->verb = verb != nullptr && *verb != '\0' ? verb : "GET";
  object->object = std::move(target);
  object->flags = flags;
  return Register(std::move(object));
}

BOOL WINAPI HttpSendRequestA(HINTERNET request, LPCSTR, DWORD, LPVOID optional, DWORD optionalLength) {
  InternetObject* r = As(request, Kind::Request);
  if (r == nullptr) return FALSE;
  CurlEasy easy;
  if (easy.curl == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  // The port is kept apart from the host, so a colon is taken as the mark of an IPv6 literal,
  // which a URL needs in brackets to tell its colons from the one before the port.
  const bool ipv6 = r->host.find(':') != std::string::npos;
  const std::string url = "http://" + (ipv6 ? "[" + r->host + "]" : r->host) + ":" + std::to_string(r->port) + r->object;
  CURL* c = easy.curl;
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(c, CURLOPT_USERAGENT, r->agent.c_str());
  // Keeps curl from using signals for its timeouts, which would disturb a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // A redirect is not followed: its own status, such as 302, is what HttpQueryInfoA reports.
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  // With the default timeouts connecting may take 10 seconds and the whole exchange 20; with both
  // at the upper bound it is 60 and 120.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r->connectMs));
  // The whole exchange is bounded: connecting, then sending and waiting for the
  // answer (a short request goes out at once, so its wait is the receive timeout).
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(r->connectMs) + static_cast<long>(r->receiveMs));
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Discard);
  // Held here: the session handle may be closed while the transfer runs.
  const std::shared_ptr<Session> session = r->session;
  curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
  curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, session.get());
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket);
  curl_easy_setopt(c, CURLOPT_CLOSESOCKETDATA, session.get());
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, &Progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, session.get());
  // Curl leaves the progress callback off unless this is set to 0, and a cancel would then rest on
  // the socket alone.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  if (r->verb != "GET") curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, r->verb.c_str());
  if (optional != nullptr && optionalLength > 0) {
    // Curl does not copy the body, so the caller's buffer must last until the transfer returns.
    // The explicit size lets it contain zero bytes.
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, optional);
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, static_cast<long>(optionalLength));
  }
  if ((r->flags & INTERNET_FLAG_RELOAD) != 0) {
    easy.headers = curl_slist_append(easy.headers, "Cache-Control: no-cache");
    easy.headers = curl_slist_append(easy.headers, "Pragma: no-cache");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, easy.headers);
  }
  // A session closed before this point had no socket to shut down, so the transfer is not even
  // started.
  const CURLcode result = session->Closed() ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(c);
  if (result != CURLE_OK) {
    // The flag is asked first, because a socket shut down by Close reaches curl as an ordinary
    // receive or connection error.
    SetLastError(session->Closed() ? ERROR_INTERNET_OPERATION_CANCELLED : ErrorOf(result));
    return FALSE;
  }
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // Any answer from the server counts as a successful send, a 404 included; the caller has to
  // query the status.
  r->status = status;
  return TRUE;
}

BOOL WINAPI HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, DWORD* bufferLength, DWORD*) {
  InternetObject* r = As(request, Kind::Request);
  if (r == nullptr) return FALSE;
  // The low word names the item and the high bits modify it. A status of 0 means that no response
  // has come yet.
  if ((infoLevel & 0xFFFF) != HTTP_QUERY_STATUS_CODE || r->status == 0) {
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return FALSE;
  }
  if (bufferLength == nullptr) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  if ((infoLevel & HTTP_QUERY_FLAG_NUMBER) != 0) {
    if (buffer == nullptr || *bufferLength < sizeof(DWORD)) {
      *bufferLength = sizeof(DWORD);
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    const DWORD value = static_cast<DWORD>(r->status);
    std::memcpy(buffer, &value, sizeof value);
    *bufferLength = sizeof value;
    return TRUE;
  }
  const std::string text = std::to_string(r->status);
  // The terminator needs a byte of its own, so for "200" a length of 3 is refused and 4 is
  // reported as needed. On success the length is 3, without the terminator.
  if (buffer == nullptr || *bufferLength <= text.size()) {
    *bufferLength = static_cast<DWORD>(text.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *bufferLength = static_cast<DWORD>(text.size());
  return TRUE;
}

BOOL WINAPI InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength) {
  // Any kind of handle will do, so the kind is not checked. The value applies to this handle and
  // to those opened from it afterwards.
  InternetObject* object = Find(handle);
  if (object == nullptr || buffer == nullptr || bufferLength < sizeof(DWORD)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  DWORD value = 0;
  std::memcpy(&value, buffer, sizeof value);
  switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: object->connectMs = Bounded(value); return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT: object->sendMs = Bounded(value); return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: object->receiveMs = Bounded(value); return TRUE;
    default: SetLastError(ERROR_INVALID_HANDLE); return FALSE;
  }
}

// Closing a session handle cancels what runs under it; the request's own
// handle stays valid until its owner closes it.
BOOL WINAPI InternetCloseHandle(HINTERNET handle) {
  const std::lock_guard lock(handlesMutex);
  const auto it = handles.find(handle);
  if (it == handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Only the session's handle cancels. The session lock is taken inside the table lock here, and
  // nothing takes the two the other way round, so they cannot deadlock.
  if (it->second->kind == Kind::Internet) it->second->session->Close();
  // Frees the object, but the shared session lasts as long as another handle or a running send
  // holds it. Requests left open then fail their next send as cancelled.
  handles.erase(it);
  return TRUE;
}
