// net_guard.h -- every test program sends datagrams to loopback only.
//
// net_guard.cpp is linked into every test program and sets the platform's
// send guard before main: a datagram (or a link) about to go anywhere but
// 127.0.0.0/8 or ::1 fails the running test and is not sent.
#pragma once

// 1 when ip (numeric text) is a loopback address.
int loopback_address(const char* ip);
// The guard itself: 1 for loopback; else a test failure naming the
// address, and 0.
int loopback_guard(const char* ip, int port);
