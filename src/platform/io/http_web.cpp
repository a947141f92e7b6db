// HTTP GET in the browser build, on the browser's fetch (emscripten's Fetch API). The browser
// follows redirects itself and enforces its own rules: a server of another origin must allow
// the page (CORS), and a page served over https cannot fetch http.
#include <emscripten/fetch.h>

#include <cstring>

#include "platform/io/http.h"

namespace zl {

namespace {

bool IsHttpUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

constexpr unsigned short kAborted = 0xffff;  // the status emscripten gives a closed transfer

}  // namespace

HttpRequest::~HttpRequest() { Cancel(); }

void HttpRequest::Send() {
  if (sent_) return;
  sent_ = true;
  if (!IsHttpUrl(url_)) return Finish(HttpResult::ConnectionError, "only http and https URLs are allowed: " + url_);
  emscripten_fetch_attr_t attr;
  emscripten_fetch_attr_init(&attr);
  std::strcpy(attr.requestMethod, "GET");
  attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
  // The browser has no separate connection limit: the whole transfer's applies.
  attr.timeoutMSecs = static_cast<unsigned long>(options_.total_timeout.count());
  attr.userData = this;
  attr.onsuccess = [](emscripten_fetch_t* f) {
    auto* self = static_cast<HttpRequest*>(f->userData);
    self->status_ = f->status;
    if (f->numBytes > self->options_.max_body_bytes) {
      self->Finish(HttpResult::DataProcessingError,
                   "response body exceeds " + std::to_string(self->options_.max_body_bytes) + " bytes");
    } else {
      self->body_.assign(f->data, static_cast<size_t>(f->numBytes));
      self->Finish(HttpResult::Success, "");
    }
    self->fetch_ = nullptr;
    emscripten_fetch_close(f);
  };
  attr.onerror = [](emscripten_fetch_t* f) {
    auto* self = static_cast<HttpRequest*>(f->userData);
    if (f->status == kAborted) {
      self->Finish(HttpResult::ConnectionError, "request cancelled");
    } else if (f->status >= 400) {
      self->status_ = f->status;
      self->Finish(HttpResult::HttpError, "HTTP status " + std::to_string(f->status) + " " + f->statusText);
    } else if (f->status == 0) {
      self->Finish(HttpResult::ConnectionError,
                   "no response (refused, unreachable, timed out, or not allowed by the browser) from " + self->url_);
    } else {
      // Another status the browser did not take as a success (an unfollowed redirect).
      self->status_ = f->status;
      self->Finish(HttpResult::Success, "");
    }
    // A transfer closed by Cancel() is freed by that call.
    if (self->fetch_) {
      self->fetch_ = nullptr;
      emscripten_fetch_close(f);
    }
  };
  fetch_ = emscripten_fetch(&attr, url_.c_str());
}

void HttpRequest::Cancel() {
  cancel_.store(true);
  if (auto* f = static_cast<emscripten_fetch_t*>(fetch_)) {
    fetch_ = nullptr;
    emscripten_fetch_close(f);  // reports the transfer as cancelled, at once
  }
}

// The browser cannot wait for a transfer without returning to its event loop: the game polls
// IsDone() instead, and this returns at once.
void HttpRequest::Wait() {}

}  // namespace zl
