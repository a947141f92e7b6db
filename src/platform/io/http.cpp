/*
 * Performs an HTTP GET with libcurl on a worker thread. Send starts Run, which blocks in
 * curl_easy_perform while the callbacks fill the body and status line through a Transfer and poll
 * the cancel flag. Finish then publishes the outcome. The outcome fields are plain members: the
 * release store to done_ pairs with the acquire load in IsDone, so a reader must pass that check
 * before touching them.
 */
#include "platform/io/http.h"

#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#endif

#include <mutex>

namespace zl {

namespace {

const std::string kEmpty;

#ifndef __EMSCRIPTEN__

// Requests may be sent from several threads, and call_once keeps the global setup to a single run
// that has finished before a worker uses curl.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The callbacks' view of the request. It lives on Run's stack, so it is valid only while the
// transfer is performed.
struct Transfer {
  std::string* body;
  std::string* status_line;
  std::size_t max_body;
  bool too_large = false;
  const std::atomic<bool>* cancel;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Tested before appending, so the body never grows past the limit. With a limit of 10 and 8
  // bytes held, a chunk of 2 is taken and a chunk of 3 is refused whole.
  if (t->body->size() + n > t->max_body) {
    t->too_large = true;
    return 0;  // curl stops with a write error
  }
  t->body->append(data, n);
  return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // curl does not end the header data with a zero byte, so the length has to be given.
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    *t->status_line = line;  // after a redirect, the final response's line
  }
  return n;
}

// A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK, which Run reports as a
// cancelled request.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}
#endif

}  // namespace

const char* HttpResultName(HttpResult result) {
  switch (result) {
    case HttpResult::InProgress: return "in progress";
    case HttpResult::Success: return "success";
    case HttpResult::ConnectionError: return "connection error";
    case HttpResult::HttpError: return "HTTP error";
    case HttpResult::DataProcessingError: return "data processing error";
  }
  return "unknown";
}

HttpOptions& HttpOptions::Defaults() {
  static HttpOptions defaults;
  return defaults;
}

HttpRequest::HttpRequest(std::string url, HttpOptions options) : url_(std::move(url)), options_(options) {}

const std::string& HttpRequest::Body() const { return IsDone() ? body_ : kEmpty; }
const std::string& HttpRequest::Error() const { return IsDone() ? error_ : kEmpty; }

void HttpRequest::Finish(HttpResult result, std::string error) {
  result_ = result;
  error_ = std::move(error);
  // A failed request drops what was received, so Body() is empty after an HTTP error too.
  if (result_ != HttpResult::Success) body_.clear();
  // Must stay the last write: once done_ is set, another thread may read the fields above.
  done_.store(true, std::memory_order_release);
}

#ifndef __EMSCRIPTEN__
HttpRequest::~HttpRequest() {
  // Cancelling first keeps the join short; otherwise it could last until the total timeout. The
  // join is needed because the worker uses this object's members.
  Cancel();
  if (worker_.joinable()) worker_.join();
}

void HttpRequest::Send() {
  if (sent_) return;
  sent_ = true;
  GlobalInit();
  worker_ = std::thread([this] { Run(); });
}

void HttpRequest::Cancel() { cancel_.store(true); }

void HttpRequest::Wait() {
  if (!sent_) return;
  if (worker_.joinable()) worker_.join();
}

void HttpRequest::Run() {
  Transfer transfer{&body_, &status_line_, options_.max_body_bytes, false, &cancel_};
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURL* curl = curl_easy_init();
  if (!curl) return Finish(HttpResult::ConnectionError, "could not create an HTTP client");
  curl_easy_setopt(curl, CURLOPT_URL, url_.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()));
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.total_timeout.count()));
  // Keeps curl from using signals for timeouts, which does not suit a program that runs it on
  // several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  // curl leaves progress calls off by default; without this OnProgress would not run and Cancel
  // would have no effect on a transfer.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

  CURLcode code = curl_easy_perform(curl);
  // Gives the last response's status after redirects, and 0 when no response arrived.
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status_);
  curl_easy_cleanup(curl);

  // The error buffer is the more specific text, but curl may leave it empty.
  const std::string detail = error_buffer[0] ? error_buffer : curl_easy_strerror(code);
  if (code == CURLE_OK) {
    // For curl a 404 is a completed transfer, so the status decides here: 404 becomes HttpError,
    // 304 becomes Success.
    if (status_ >= 400)
      Finish(HttpResult::HttpError, status_line_.empty() ? "HTTP status " + std::to_string(status_) : status_line_);
    else
      Finish(HttpResult::Success, "");
  } else if (transfer.too_large) {
    // OnBody's refusal reaches this point as CURLE_WRITE_ERROR, so it is handled before the
    // general case below in order to name the limit.
    Finish(HttpResult::DataProcessingError, "response body exceeds " + std::to_string(options_.max_body_bytes) + " bytes");
  } else if (code == CURLE_BAD_CONTENT_ENCODING || code == CURLE_WRITE_ERROR ||
             code == CURLE_FILESIZE_EXCEEDED) {
    Finish(HttpResult::DataProcessingError, detail);
  } else {
    Finish(HttpResult::ConnectionError, code == CURLE_ABORTED_BY_CALLBACK ? "request cancelled" : detail);
  }
}
#endif

}  // namespace zl
