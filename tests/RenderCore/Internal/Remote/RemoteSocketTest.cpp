/*
 * Checks the system error texts and that a socket without a connection reports failure through its
 * status.
 */
#include "RenderCore/Internal/Remote/RemoteSocket.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace orvane {
namespace {

TEST(RemoteSocket, ErrorTextIsTheSystemsWithoutTrailingBlanks) {
    // The expected words are those of the Linux C library in an untranslated locale.
    EXPECT_EQ(GetSocketErrorString(ECONNREFUSED), "Connection refused");
    EXPECT_EQ(GetSocketErrorString(ETIMEDOUT), "Connection timed out");
    const std::string unknown = GetSocketErrorString(987654);
    EXPECT_FALSE(unknown.empty());
    EXPECT_NE(unknown.back(), ' ');
}

TEST(RemoteSocket, OperationsOnNoConnectionFailCleanly) {
    // Never connected, so each call must return Failed and not throw.
    net::TcpSocket none;
    std::string error;
    char byte = 0;
    size_t got = 0;
    EXPECT_EQ(none.SendAll(&byte, 1, net::Milliseconds{10}, error), net::IoStatus::Failed);
    EXPECT_EQ(none.RecvExact(&byte, 1, net::Milliseconds{10}, error), net::IoStatus::Failed);
    EXPECT_EQ(none.RecvSome(&byte, 1, got, net::Milliseconds{10}, error), net::IoStatus::Failed);
}

} // namespace
} // namespace orvane
