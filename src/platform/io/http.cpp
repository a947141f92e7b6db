/*
 * Keeps the parts of a request's outcome that need no transfer code: result names, the shared
 * default options, and the rule that body and error read as empty until the request is done.
 */
#include "platform/io/http.h"

namespace zl {

namespace {

const std::string kEmpty;

}  // namespace

const char* HttpResultName(HttpResult result) {
  switch (result) {
    case HttpResult::InProgress:
      return "in progress";
    case HttpResult::Success:
      return "success";
    case HttpResult::ConnectionError:
      return "connection error";
    case HttpResult::HttpError:
      return "HTTP error";
    case HttpResult::DataProcessingError:
      return "data processing error";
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
  if (result_ != HttpResult::Success) body_.clear();
  // Stored last, with release order: a thread that sees true in IsDone() also sees the result,
  // error and body written before it.
  done_.store(true, std::memory_order_release);
}

}  // namespace zl
