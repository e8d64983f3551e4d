// net_local.h -- what this machine is called and where it can be reached,
// for the host's lobby to show and for naming the machine to the others.
#pragma once

constexpr int NET_IP_TEXT = 46;       // an IPv6 address in text, with its NUL
constexpr int NET_MAX_OWN_ADDRESSES = 8;

// The machine's own addresses from the system's interface list: IPv4
// first, then IPv6, each once, in text. Loopback is left out, and so are
// IPv6 link-local addresses (fe80::/10), which a guest cannot type without
// the interface's name. Returns how many were written (up to max).
int net_own_addresses(char out[][NET_IP_TEXT], int max);

// The system's host name, cut at its first dot, in at most size - 1
// bytes; "" when the system has none.
void net_machine_name(char* out, int size);
