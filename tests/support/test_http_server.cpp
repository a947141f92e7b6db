/*
 * Accepts connections on one thread and handles them one after another: read the request head,
 * take a reply from the script, record the request line, answer. The constructor opens the socket
 * before it starts the thread, so Port and Url are valid once it returns. Shutdown goes through a
 * pipe that both polls watch, which lets the destructor wake the thread and join it.
 */
#include "support/test_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

TestHttpServer::TestHttpServer(Reply final_reply, std::vector<Reply> first, std::string body)
    : final_reply_(final_reply), first_(std::move(first)), body_(std::move(body)) {
  listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port, which getsockname reads back below.
  addr.sin_port = 0;
  if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_fd_, 16) != 0 ||
      pipe(wake_) != 0) {
    throw std::runtime_error("test HTTP server: cannot listen on 127.0.0.1");
  }
  socklen_t len = sizeof addr;
  getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TestHttpServer::~TestHttpServer() {
  // The byte is not read, so the pipe stays readable and wakes whichever poll comes next.
  char c = 'q';
  (void)!write(wake_[1], &c, 1);
  thread_.join();
  for (int fd : held_) close(fd);
  close(listen_fd_);
  close(wake_[0]);
  close(wake_[1]);
}

std::string TestHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> TestHttpServer::RequestLines() const {
  std::lock_guard lock(mutex_);
  return request_lines_;
}

void TestHttpServer::Serve() {
  while (true) {
    pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    if (!(fds[0].revents & POLLIN)) continue;
    int fd = accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) continue;
    // Read the request head.
    std::string head;
    char buf[1024];
    while (head.find("\r\n\r\n") == std::string::npos) {
      pollfd p[2] = {{fd, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      // Waits at most five seconds for each piece; a head cut short is still counted and answered.
      if (poll(p, 2, 5000) <= 0 || p[1].revents) break;
      ssize_t n = read(fd, buf, sizeof buf);
      if (n <= 0) break;
      head.append(buf, static_cast<size_t>(n));
    }
    int index = requests_.fetch_add(1);
    // With two scripted replies, requests 0 and 1 take them and request 2 onward gets
    // final_reply_.
    Reply reply = index < static_cast<int>(first_.size()) ? first_[index] : final_reply_;
    {
      std::lock_guard lock(mutex_);
      request_lines_.push_back(head.substr(0, head.find("\r\n")));
    }
    Answer(fd, reply);
  }
}

void TestHttpServer::Answer(int fd, Reply reply) {
  std::string response;
  switch (reply) {
    case Reply::Ok:
      response = "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                 std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_;
      break;
    case Reply::NotFound:
      response = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
      break;
    // The response stays empty, so the send loop is skipped and the socket is just closed.
    case Reply::Drop:
      break;
    case Reply::Silent:
      held_.push_back(fd);
      return;
  }
  size_t sent = 0;
  while (sent < response.size()) {
    // MSG_NOSIGNAL turns a client's early close into an error return instead of a SIGPIPE that
    // would end the test process.
    ssize_t n = send(fd, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  close(fd);
}
