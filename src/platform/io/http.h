#pragma once
// HTTP GET on libcurl (in the browser build, on the browser's fetch: see http_fetch.cpp).
// A request runs on a worker thread of its own; the main thread asks
// IsDone() (a routine waits on it) and then reads the outcome. Only http and https are
// allowed, TLS certificates are verified, and both the connection and the whole transfer
// have time limits, so that a silent server cannot hold a download forever.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

namespace zl {

enum class HttpResult {
  InProgress,           // not sent yet, or still running
  Success,              // a response with a status below 400 and a body that was taken in
  ConnectionError,      // no response: refused, unreachable, timed out, TLS failure, bad URL
  HttpError,            // the server answered with an error status (400 and above)
  DataProcessingError,  // the response could not be taken in (too large, bad encoding)
};
const char* HttpResultName(HttpResult result);

struct HttpOptions {
  std::chrono::milliseconds connect_timeout{10'000};
  std::chrono::milliseconds total_timeout{30'000};
  std::size_t max_body_bytes = 16u << 20;
  // The options that new requests start with; tests shorten the timeouts.
  static HttpOptions& Defaults();
};

class HttpRequest {
 public:
  explicit HttpRequest(std::string url, HttpOptions options = HttpOptions::Defaults());
  // A request still running is cancelled; the destructor waits for its worker to stop.
  ~HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Starts the GET on a worker thread; a second call does nothing.
  void Send();
  bool IsDone() const { return done_.load(std::memory_order_acquire); }
  // Stops a running request soon; it then completes as a connection error.
  void Cancel();
  // Blocks until the request has completed (for tools and tests; the game polls IsDone).
  void Wait();

  const std::string& Url() const { return url_; }
  // The outcome; InProgress until IsDone().
  HttpResult Result() const { return IsDone() ? result_ : HttpResult::InProgress; }
  bool IsSuccess() const { return Result() == HttpResult::Success; }
  // The HTTP status of the last response, 0 when none arrived.
  long StatusCode() const { return IsDone() ? status_ : 0; }
  // The response body; complete only after IsDone().
  const std::string& Body() const;
  // Why the request failed, empty on success.
  const std::string& Error() const;

 private:
  void Run();
  void Finish(HttpResult result, std::string error);

  std::string url_;
  HttpOptions options_;
  std::thread worker_;
  std::atomic<bool> done_{false};
  std::atomic<bool> cancel_{false};
  bool sent_ = false;
  // Written by the worker before done_ is set, read by the main thread after.
  HttpResult result_ = HttpResult::InProgress;
  long status_ = 0;
  std::string body_;
  std::string error_;
  std::string status_line_;
  [[maybe_unused]] void* fetch_ = nullptr;  // the browser's transfer: used by the web build only
};

}  // namespace zl
