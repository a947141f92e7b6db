/*
 * Checks an HTTP request against a local test server that answers, refuses, drops or stays silent
 * as told. A request is built, sent, then waited for or polled, and only after that are its
 * result, status, body and error text compared. Until it is sent it stays in progress, and the
 * server's request count shows how often it really went out.
 */
#include "platform/io/http.h"

#include <gtest/gtest.h>

#include "support/test_http_server.h"

namespace {

using Reply = TestHttpServer::Reply;
using namespace std::chrono_literals;

// The 300 ms total limit keeps the cases with a silent server short, since nothing else would end
// them.
zl::HttpOptions Quick() {
  zl::HttpOptions o;
  o.connect_timeout = 2000ms;
  o.total_timeout = 300ms;
  return o;
}

TEST(HttpRequest, GetsTheBody) {
  TestHttpServer server(Reply::Ok, {}, "line one\nline two ✓");
  zl::HttpRequest request(server.Url("/course.txt"), Quick());
  // Building the request does not send it; the result stays InProgress until Send has been called
  // and the transfer has ended.
  EXPECT_EQ(request.Result(), zl::HttpResult::InProgress);
  request.Send();
  request.Wait();
  ASSERT_TRUE(request.IsDone());
  EXPECT_EQ(request.Result(), zl::HttpResult::Success) << request.Error();
  EXPECT_EQ(request.StatusCode(), 200);
  EXPECT_EQ(request.Body(), "line one\nline two ✓");
  EXPECT_EQ(request.Error(), "");
  EXPECT_EQ(server.RequestLines(), std::vector<std::string>{"GET /course.txt HTTP/1.1"});
}

// An answer with an error status is an HttpError and keeps its code, while a dropped connection or
// a timeout is a ConnectionError with status 0. The timeout text is matched without its first
// letter, so either case of it passes.
TEST(HttpRequest, FailuresHaveTheirKindAndText) {
  struct Case {
    Reply reply;
    zl::HttpResult result;
    const char* error_part;
    long status;
  };
  const Case cases[] = {
      {Reply::NotFound, zl::HttpResult::HttpError, "404 Not Found", 404},
      {Reply::Drop, zl::HttpResult::ConnectionError, "", 0},
      {Reply::Silent, zl::HttpResult::ConnectionError, "imed out", 0},
  };
  for (const Case& c : cases) {
    TestHttpServer server(c.reply);
    zl::HttpRequest request(server.Url(), Quick());
    request.Send();
    request.Wait();
    EXPECT_EQ(request.Result(), c.result) << zl::HttpResultName(c.result) << ": " << request.Error();
    EXPECT_FALSE(request.Error().empty());
    EXPECT_NE(request.Error().find(c.error_part), std::string::npos) << request.Error();
    EXPECT_EQ(request.StatusCode(), c.status);
    EXPECT_EQ(request.Body(), "");
    // A failed request is not retried: the server sees exactly one.
    EXPECT_EQ(server.RequestCount(), 1);
  }
}

TEST(HttpRequest, RefusedConnectionIsAConnectionError) {
  // The inner block destroys the server before the request is made, so only its port number is
  // left and the connection should find no listener.
  int port;
  {
    TestHttpServer server(Reply::Ok);  // a port that was free a moment ago
    port = server.Port();
  }
  zl::HttpRequest request("http://127.0.0.1:" + std::to_string(port) + "/", Quick());
  request.Send();
  request.Wait();
  EXPECT_EQ(request.Result(), zl::HttpResult::ConnectionError);
  EXPECT_FALSE(request.Error().empty());
}

TEST(HttpRequest, OnlyHttpAndHttpsAreAllowed) {
  // Disallowed schemes and malformed addresses are reported through the same result and error text
  // as a network failure, after the usual Send and Wait.
  for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "", "not a url"}) {
    zl::HttpRequest request(url, Quick());
    request.Send();
    request.Wait();
    EXPECT_EQ(request.Result(), zl::HttpResult::ConnectionError) << url;
    EXPECT_FALSE(request.Error().empty()) << url;
    EXPECT_EQ(request.Body(), "") << url;
  }
}

TEST(HttpRequest, OversizedBodyIsADataProcessingError) {
  TestHttpServer server(Reply::Ok, {}, std::string(5000, 'x'));
  zl::HttpOptions options = Quick();
  // The body is 5000 bytes against a limit of 1000, and the error text must name the limit, not
  // the size received.
  options.max_body_bytes = 1000;
  zl::HttpRequest request(server.Url(), options);
  request.Send();
  request.Wait();
  EXPECT_EQ(request.Result(), zl::HttpResult::DataProcessingError);
  EXPECT_NE(request.Error().find("1000 bytes"), std::string::npos) << request.Error();
}

TEST(HttpRequest, PollingSeesCompletion) {
  TestHttpServer server(Reply::Ok);
  zl::HttpRequest request(server.Url(), Quick());
  // No Wait here: the loop below relies on IsDone alone turning true while the caller spins.
  request.Send();
  request.Send();  // a second send does not start another request
  while (!request.IsDone()) std::this_thread::yield();
  EXPECT_TRUE(request.IsSuccess());
  EXPECT_EQ(server.RequestCount(), 1);
}

TEST(HttpRequest, CancellingARunningRequestEndsIt) {
  TestHttpServer server(Reply::Silent);
  zl::HttpRequest request(server.Url());  // the long default timeout: only cancelling ends it
  request.Send();
  while (server.RequestCount() == 0) std::this_thread::yield();
  // The loop above holds the cancel back until the server has counted the request, so a running
  // transfer is cancelled and not one that has yet to start.
  request.Cancel();
  request.Wait();
  EXPECT_EQ(request.Result(), zl::HttpResult::ConnectionError);
  EXPECT_EQ(request.Error(), "request cancelled");
}

TEST(HttpRequest, UnsentRequestIsInProgressAndHarmless) {
  zl::HttpRequest request("http://127.0.0.1:1/");
  // Wait must return at once when nothing was sent; otherwise the test would hang here.
  request.Wait();
  EXPECT_FALSE(request.IsDone());
  EXPECT_EQ(request.Result(), zl::HttpResult::InProgress);
  EXPECT_EQ(request.Body(), "");
}

}  // namespace
