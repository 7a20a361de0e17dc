// A test on a private Xvfb of its own, with one connection to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/qt/EventLoop.h"
#include "platform/x11/WindowManagerCheck.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/XvfbServer.h"
#include "support/Needs.h"

namespace quorvia::testing {

class XServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QUORVIA_NEEDS(XvfbServer::installed(), "Xvfb");
        EventLoop::ensureApplication();  // the connection's socket notifier needs Qt's loop
        ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
        connection = X11Connection::open(server.name());
        ASSERT_NE(connection, nullptr);
    }

    XvfbServer server{"640x480"};
    std::unique_ptr<X11Connection> connection;
};

}  // namespace quorvia::testing
