// HTTP GET on the desktop, on libcurl: each request runs on a thread of its own.
#include <curl/curl.h>
#include <dlfcn.h>

#include <type_traits>

#include "platform/io/http.h"

namespace zl {

namespace {

// libcurl, loaded and set up by the first download. Linked to the program, it and the
// libraries it needs would cost every start of the game some 10 ms, though most runs never
// download anything.
struct CurlLibrary {
  decltype(&curl_global_init) global_init = nullptr;
  decltype(&curl_easy_init) easy_init = nullptr;
  decltype(&curl_easy_setopt) easy_setopt = nullptr;
  decltype(&curl_easy_perform) easy_perform = nullptr;
  decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&curl_easy_strerror) easy_strerror = nullptr;
  std::string error;  // why it cannot be used; empty when it can
};

// The static is initialized once and kept even when loading failed: later requests then get the
// same error, with no new attempt. The library is never unloaded, which the stored function
// pointers rely on.
const CurlLibrary& Curl() {
  static const CurlLibrary curl = [] {
    constexpr const char* kName = "libcurl.so.4";
    CurlLibrary c;
    void* lib = dlopen(kName, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
      const char* why = dlerror();
      c.error = std::string("cannot load the HTTP library ") + kName + (why ? std::string(": ") + why : "");
      return c;
    }
    // Looks up one function; only the first missing name is kept as the error.
    auto find = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
      if (!fn && c.error.empty()) c.error = std::string("the HTTP library ") + kName + " has no " + name;
    };
    find(c.global_init, "curl_global_init");
    find(c.easy_init, "curl_easy_init");
    find(c.easy_setopt, "curl_easy_setopt");
    find(c.easy_perform, "curl_easy_perform");
    find(c.easy_getinfo, "curl_easy_getinfo");
    find(c.easy_cleanup, "curl_easy_cleanup");
    find(c.easy_strerror, "curl_easy_strerror");
    // Called only when every lookup succeeded, since otherwise a pointer may be null.
    if (c.error.empty() && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.error = "cannot set up the HTTP library";
    return c;
  }();
  return curl;
}

// What the callbacks share with Run(). It lives on Run()'s stack and points into the request, so
// both must outlast easy_perform.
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
  // Checked before the append, so the body never grows past the limit: with a limit of 100 and 90
  // bytes held, a chunk of 10 is taken and one of 11 stops the transfer.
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
  // The header data is not null-terminated, so its length must be given.
  std::string line(data, n);
  if (line.rfind("HTTP/", 0) == 0) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    *t->status_line = line;  // after a redirect, the final response's line
  }
  return n;
}

// A non-zero return makes libcurl abort the transfer; this is how the flag set by Cancel() on
// another thread reaches the worker.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->cancel->load() ? 1 : 0;
}

}  // namespace

HttpRequest::~HttpRequest() {
  Cancel();
  // The worker uses this object's members, so it must have ended before they are destroyed.
  if (worker_.joinable()) worker_.join();
}

void HttpRequest::Send() {
  if (sent_) return;
  sent_ = true;
  Curl();  // set up before any download's thread runs
  worker_ = std::thread([this] { Run(); });
}

void HttpRequest::Cancel() { cancel_.store(true); }

void HttpRequest::Wait() {
  if (!sent_) return;
  // A joined thread is no longer joinable, so a second Wait(), or the destructor after it, passes
  // straight through.
  if (worker_.joinable()) worker_.join();
}

// Runs on the worker thread. Each path ends in one Finish(), which publishes the outcome, so
// status_ and the body must be written before it.
void HttpRequest::Run() {
  Transfer transfer{&body_, &status_line_, options_.max_body_bytes, false, &cancel_};
  const CurlLibrary& lib = Curl();
  if (!lib.error.empty()) return Finish(HttpResult::ConnectionError, lib.error);
  char error_buffer[CURL_ERROR_SIZE] = {};
  CURL* curl = lib.easy_init();
  if (!curl) return Finish(HttpResult::ConnectionError, "could not create an HTTP client");
  lib.easy_setopt(curl, CURLOPT_URL, url_.c_str());
  lib.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  lib.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout.count()));
  lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.total_timeout.count()));
  // Keeps libcurl from using signals for its timeouts, which do not suit a process with several
  // threads.
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
  lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_buffer);
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
  lib.easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  // libcurl calls the progress function only with this set to 0; otherwise Cancel() would not
  // interrupt the transfer.
  lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
  lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

  CURLcode code = lib.easy_perform(curl);
  // Must come before the cleanup, which frees the handle. The status is 0 when no response
  // arrived.
  lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status_);
  lib.easy_cleanup(curl);

  // The buffer holds the more specific message when libcurl wrote one; the general text for the
  // code is the fallback.
  const std::string detail = error_buffer[0] ? error_buffer : lib.easy_strerror(code);
  if (code == CURLE_OK) {
    // A completed transfer is CURLE_OK even for a 404, so error statuses have to be told apart
    // here.
    if (status_ >= 400)
      Finish(HttpResult::HttpError, status_line_.empty() ? "HTTP status " + std::to_string(status_) : status_line_);
    else
      Finish(HttpResult::Success, "");
  } else if (transfer.too_large) {
    // Tested before the write error below: a refusal by OnBody arrives as that same code, and only
    // the flag tells them apart.
    Finish(HttpResult::DataProcessingError,
           "response body exceeds " + std::to_string(options_.max_body_bytes) + " bytes");
  } else if (code == CURLE_BAD_CONTENT_ENCODING || code == CURLE_WRITE_ERROR || code == CURLE_FILESIZE_EXCEEDED) {
    Finish(HttpResult::DataProcessingError, detail);
  } else {
    Finish(HttpResult::ConnectionError, code == CURLE_ABORTED_BY_CALLBACK ? "request cancelled" : detail);
  }
}

}  // namespace zl
