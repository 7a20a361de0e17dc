// A Qt widget application on a private Xvfb of the test's own and, for the tests that post input,
// a connection and the X11 event output to it. Qt shows windows on one display per application,
// so each test makes its own; a test program whose other tests already made an application skips.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>
#include <string>
#include <vector>

#include "events/DesktopShortcuts.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventOutput.h"
#include "platform/x11/XvfbServer.h"
#include "support/Needs.h"

namespace quorvia::testing {

class QtOnXServerTest : public ::testing::Test {
protected:
    explicit QtOnXServerTest(const std::string& size = "640x480") : server(size) {}

    void SetUp() override {
        QUORVIA_NEEDS(XvfbServer::installed(), "Xvfb");
        ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
        if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "another test made the application";
        arguments = {"quorvia_platform_tests", "-platform", "xcb", "-display", server.name()};
        for (std::string& a : arguments) argv.push_back(a.data());
        argv.push_back(nullptr);
        argc = static_cast<int>(arguments.size());
        application = std::make_unique<QApplication>(argc, argv.data());
    }

    XvfbServer server;
    std::vector<std::string> arguments;
    std::vector<char*> argv;
    int argc = 0;  // Qt keeps a reference to it
    std::unique_ptr<QApplication> application;
};

class QtAndOutputOnXServerTest : public QtOnXServerTest {
protected:
    using QtOnXServerTest::QtOnXServerTest;

    void SetUp() override {
        QtOnXServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        connection = X11Connection::open(server.name());
        ASSERT_NE(connection, nullptr);
        output = X11EventOutput::create(*connection);
        ASSERT_NE(output, nullptr);
    }

    std::unique_ptr<X11Connection> connection;
    std::unique_ptr<X11EventOutput> output;
};

}  // namespace quorvia::testing
