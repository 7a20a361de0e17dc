// The views' way to follow a model: each view adds itself and keeps the returned subscription;
// dropping the subscription (with the view) removes it, so a model never calls a view that is gone.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace quorvia {

class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<void> token) : token_(std::move(token)) {}
    void reset() { token_.reset(); }

private:
    std::shared_ptr<void> token_;
};

class Observers {
public:
    [[nodiscard]] Subscription add(std::function<void()> observer) {
        auto held = std::make_shared<std::function<void()>>(std::move(observer));
        list_.push_back(held);
        return Subscription(held);
    }

    // Calls every observer still subscribed; one may unsubscribe itself or another meanwhile.
    void notify() {
        const std::vector<std::weak_ptr<std::function<void()>>> now = list_;
        for (const auto& weak : now) {
            if (const auto observer = weak.lock()) (*observer)();
        }
        std::erase_if(list_, [](const auto& weak) { return weak.expired(); });
    }

private:
    std::vector<std::weak_ptr<std::function<void()>>> list_;
};

}  // namespace quorvia
