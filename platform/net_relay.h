// net_relay.h -- the transport's trouble relay (net_relay.cpp), for
// net_enet.cpp only: the loss and delay of NetTrouble on a guest's link.
#pragma once

#include <cstdint>

#include "net.h"

// Starts the relay towards the host (address in network order); returns
// the port on 127.0.0.1 the guest should connect to instead, or 0.
int net_relay_start(uint32_t host_address, uint16_t host_port, const NetTrouble& trouble);
// Stops it; safe to call when none runs.
void net_relay_end();
