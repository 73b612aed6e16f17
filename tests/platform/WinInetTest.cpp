// The HTTP client against a server of our own on the loopback interface.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/LoopbackHttpServer.h"
#include "windows.h"

namespace {

using fennicks::test::LoopbackHttpServer;
using fennicks::test::UnusedLoopbackPort;

// Owns one session, connection and request for a test. The destructor closes them children first,
// request before connection before session, and skips null ones, so a test that closes a handle
// itself must set that member to null or it would be closed twice.
struct Handles {
  HINTERNET internet = nullptr, connection = nullptr, request = nullptr;
  ~Handles() {
    for (HINTERNET h : {request, connection, internet}) {
      if (h != nullptr) InternetCloseHandle(h);
    }
  }
};

// Opens the three handles for GET `target` at 127.0.0.1:port.
void Open(Handles& h, std::uint16_t port, const char* target, DWORD timeoutMs = 2000) {
  ASSERT_EQ(InternetAttemptConnect(0), ERROR_SUCCESS);
  h.internet = InternetOpenA("agent/1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  ASSERT_NE(h.internet, nullptr);
  // The timeouts are set on the session before the connection and request are opened, because
  // child handles take their options from the parent they are created under.
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_RECEIVE_TIMEOUT}) {
    ASSERT_TRUE(InternetSetOptionA(h.internet, option, &timeoutMs, sizeof timeoutMs));
  }
  h.connection = InternetConnectA(h.internet, "127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  ASSERT_NE(h.connection, nullptr);
  h.request = HttpOpenRequestA(h.connection, "GET", target, nullptr, nullptr, nullptr,
                               INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0);
  ASSERT_NE(h.request, nullptr);
}

// Asks for the status as a number, so the result is written straight into the DWORD and the length
// is its size in bytes.
DWORD Status(HINTERNET request) {
  DWORD status = 0, length = sizeof status;
  EXPECT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr));
  return status;
}

TEST(WinInet, SendsTheRequestLineAndReportsEachStatus) {
  for (int code : {200, 204, 404, 500}) {
    SCOPED_TRACE(code);
    LoopbackHttpServer server(code);
    Handles h;
    // The escapes %20 and %05 must reach the server exactly as written, neither decoded nor
    // escaped a second time.
    Open(h, server.Port(), "/scores/post.php?data=a%20b%05");
    ASSERT_TRUE(HttpSendRequestA(h.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(Status(h.request), static_cast<DWORD>(code));
    char text[8];
    DWORD length = sizeof text;
    // Without the number flag the same query gives text; the returned length leaves out the
    // terminator, so 404 comes back as length 3.
    ASSERT_TRUE(HttpQueryInfoA(h.request, HTTP_QUERY_STATUS_CODE, text, &length, nullptr));
    EXPECT_EQ(std::string(text, length), std::to_string(code));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/scores/post.php?data=a%20b%05");
    bool agent = false, noCache = false;
    for (const std::string& line : requests[0].headers) {
      agent |= line == "User-Agent: agent/1";
      noCache |= line == "Cache-Control: no-cache";
    }
    EXPECT_TRUE(agent);
    EXPECT_TRUE(noCache);
  }
}

TEST(WinInet, ConnectingMakesNoContactAndARefusedSendFails) {
  Handles h;
  // Nothing listens on this port, yet Open must succeed: the first contact is made by the send.
  Open(h, UnusedLoopbackPort(), "/x");
  // Clears the error so that the code checked below can only come from the send.
  SetLastError(0);
  EXPECT_FALSE(HttpSendRequestA(h.request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_CANNOT_CONNECT);
  DWORD status = 0, length = sizeof status;
  EXPECT_FALSE(HttpQueryInfoA(h.request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr));
}

TEST(WinInet, AServerThatNeverAnswersTimesOut) {
  LoopbackHttpServer server(0);
  Handles h;
  Open(h, server.Port(), "/slow", 200);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(HttpSendRequestA(h.request, nullptr, 0, nullptr, 0));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_TIMEOUT);
  EXPECT_LT(elapsed, std::chrono::seconds(3));
  // The one recorded request shows that the connection was made and the wait for the answer ran
  // out, and that the send was not repeated.
  EXPECT_EQ(server.Requests().size(), 1u);
}

// Closing the session handle from another thread cancels a request that is
// waiting for the server, at once and whatever the timeouts.
TEST(WinInet, ClosingTheSessionCancelsAWaitingRequest) {
  for (const int delayMs : {0, 300}) {  // before the request starts, and while it waits
    SCOPED_TRACE(delayMs);
    LoopbackHttpServer server(0);
    Handles h;
    // With 20 seconds of timeout, a return within 2 seconds can only come from the cancellation.
    Open(h, server.Port(), "/slow", 20000);
    std::thread closer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      EXPECT_TRUE(InternetCloseHandle(h.internet));
    });
    // Joining first means the session is already closed when the send starts; with 300 the close
    // arrives during the wait. Both must report the same error.
    if (delayMs == 0) closer.join();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(HttpSendRequestA(h.request, nullptr, 0, nullptr, 0));
    EXPECT_EQ(GetLastError(), ERROR_INTERNET_OPERATION_CANCELLED);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The thread reads h.internet and delayMs by reference, so it must end before the member is
    // cleared and the iteration finishes.
    if (closer.joinable()) closer.join();
    h.internet = nullptr;
    // The request's own handle stays valid until it is closed.
    EXPECT_TRUE(InternetCloseHandle(h.request));
    h.request = nullptr;
  }
}

TEST(WinInet, RefusesBadHandlesAndTargetsThatWouldSplitTheRequestLine) {
  Handles h;
  Open(h, UnusedLoopbackPort(), "/ok");
  // A space would end the target early, a line break would start a header of its own, and 0xE9 is
  // outside ASCII.
  for (const char* target : {"/a b", "/a\r\nHost: x", "/caf\xE9"}) {
    EXPECT_EQ(HttpOpenRequestA(h.connection, "GET", target, nullptr, nullptr, nullptr, 0, 0), nullptr) << target;
  }
  // A handle of the wrong kind, and one that was never given out.
  EXPECT_FALSE(HttpSendRequestA(h.connection, nullptr, 0, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  // The address of a local variable is a non-null pointer that no open call returned, so closing
  // it must fail.
  int notAHandle = 0;
  EXPECT_FALSE(InternetCloseHandle(&notAHandle));
  EXPECT_EQ(InternetConnectA(h.internet, "host/path", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0), nullptr);
}

}  // namespace
