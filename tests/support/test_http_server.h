#pragma once
// A small HTTP server for download tests, on 127.0.0.1 at a free port, serving from a
// thread of the test process. Each request takes the next reply of its script; once the
// script is used up, every further request gets the final reply.
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestHttpServer {
 public:
  enum class Reply {
    Ok,        // 200 with the body
    NotFound,  // 404
    Drop,      // closes the connection without a word
    Silent,    // keeps the connection open and never answers
  };

  explicit TestHttpServer(Reply final_reply, std::vector<Reply> first = {}, std::string body = "hello");
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  std::string Url(const std::string& path = "/data.txt") const;
  int Port() const { return port_; }
  int RequestCount() const { return requests_.load(); }
  // The request lines received ("GET /data.txt HTTP/1.1"), in order.
  std::vector<std::string> RequestLines() const;

 private:
  void Serve();
  void Answer(int fd, Reply reply);

  Reply final_reply_;
  std::vector<Reply> first_;
  std::string body_;
  int listen_fd_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> request_lines_;
  std::vector<int> held_;  // connections of silent replies, closed on shutdown
  std::thread thread_;
};
