#pragma once
// The publisher's advertising and analytics SDK, as the game uses it: obtain the interface,
// register a ready listener, initialise. The shipped build uses a local stand-in that
// reports ready as soon as it has initialised; tests install their own.
#include <functional>

namespace zl {

class PublisherSdk {
 public:
  virtual ~PublisherSdk() = default;
  virtual void SetReadyListener(std::function<void()> listener) = 0;
  virtual void Initialize(const void* settings) = 0;

  // The SDK in use: the one installed, else the local stand-in.
  static PublisherSdk& GetInstance();
  static void Install(PublisherSdk* sdk);  // null goes back to the local stand-in
};

class LocalPublisherSdk : public PublisherSdk {
 public:
  void SetReadyListener(std::function<void()> listener) override { listener_ = std::move(listener); }
  void Initialize(const void* settings) override;
  bool initialized() const { return initialized_; }

 private:
  std::function<void()> listener_;
  bool initialized_ = false;
};

}  // namespace zl
