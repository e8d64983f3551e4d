// net_find.cpp -- the search for nearby games, the answers' bytes and the
// send guard.
//
// The query:  "TBXFIND?" then the protocol, 2 bytes little-endian.
// The answer: "TBXFOUND", the protocol, the port (2 bytes), players,
// machines, open (a byte each), then the name and the version as
// NUL-padded text fields of 16 bytes; 48 bytes in all. Hosts answer from
// their game port (the transport hands them every datagram that is not its
// own), so finding a game needs no second port opened on its firewall.
#include "net_find.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "net.h"
#include "platform_seams.h"

// Finds games by sending a query and collecting the replies, and builds the reply a host gives. A
// searcher calls net_find_start for the socket, net_find_ask to send queries and net_find_poll to
// drain replies into a table that ages. Entries expire, so a game stays listed only while asking
// is repeated. A host stores its answer with net_find_set_answer, and net_find_answer_to turns a
// received query into bytes for the transport to send. All state is file-wide and unlocked, so
// these calls belong on one thread.
const char NET_FIND_LAN[] = "lan";

namespace {

constexpr int FIND_PROTOCOL = 1;
// Eight plain bytes with no terminating NUL, so sizeof is exactly the length to copy and compare.
const uint8_t query_magic[8] = {'T', 'B', 'X', 'F', 'I', 'N', 'D', '?'};
const uint8_t answer_magic[8] = {'T', 'B', 'X', 'F', 'O', 'U', 'N', 'D'};

// Null means every destination is allowed.
int (*send_guard)(const char*, int) = nullptr;
NetFindAnswer answer;
int answering = 0;

void put16(uint8_t* at, int v)
{
    at[0] = (uint8_t)(v & 0xFF);
    at[1] = (uint8_t)((v >> 8) & 0xFF);
}

// The bytes widen to int before the shift, so the result is 0 to 65535 and never negative: 0x34,
// 0x12 gives 0x1234.
int get16(const uint8_t* at) { return at[0] | at[1] << 8; }

void put_text(uint8_t* at, const char* s, int field)
{
    // Stopping at field - 1 leaves room for at least one NUL, which get_text insists on: in a
    // field of 16, a text of 20 characters is cut to 15.
    int n = (int)strnlen(s, (size_t)field - 1);
    memcpy(at, s, (size_t)n);
    memset(at + n, 0, (size_t)(field - n));
}

// A text field from the network: printable, NUL-terminated, padded with NULs.
int get_text(const uint8_t* at, int field, char* out)
{
    int n = 0;
    while (n < field && at[n])
        if (at[n] < 0x20 || at[n] > 0x7e)
            return 0;
        else
            n++;
    // No NUL within the field means the text is unterminated, and copying it would leave no room
    // for the terminator in out.
    if (n == field)
        return 0;
    // Bytes after the first NUL must be zero too, so each text has just one accepted encoding. out
    // is written only after this check.
    for (int k = n; k < field; k++)
        if (at[k])
            return 0;
    memcpy(out, at, (size_t)n);
    out[n] = '\0';
    return 1;
}

}  // namespace

void net_set_send_guard(int (*guard)(const char*, int)) { send_guard = guard; }

// Both the searches here and the transport ask this before sending to an address, so one guard
// covers them all.
int net_send_allowed(const char* ip, int port) { return !send_guard || send_guard(ip, port); }

int net_find_encode_query(uint8_t* out)
{
    memcpy(out, query_magic, sizeof query_magic);
    put16(out + 8, FIND_PROTOCOL);
    return NET_FIND_QUERY_BYTES;
}

int net_find_is_query(const uint8_t* data, int size)
{
    return size == NET_FIND_QUERY_BYTES && memcmp(data, query_magic, sizeof query_magic) == 0 &&
           get16(data + 8) == FIND_PROTOCOL;
}

int net_find_encode_answer(const NetFindAnswer& a, uint8_t* out)
{
    // The same number limits as in net_find_decode_answer; change them together, or hosts will
    // send answers that searchers refuse.
    if (a.port < 1 || a.machines < 1 || a.machines > 5 || a.players > 5 || a.open > 1)
        return 0;
    memcpy(out, answer_magic, sizeof answer_magic);
    put16(out + 8, FIND_PROTOCOL);
    put16(out + 10, a.port);
    out[12] = a.players;
    out[13] = a.machines;
    out[14] = a.open;
    // A spare byte that keeps the texts at offsets 16 and 32; the decoder refuses anything but
    // zero here.
    out[15] = 0;
    put_text(out + 16, a.name, NET_NAME_TEXT);
    put_text(out + 32, a.version, NET_FIND_VERSION_TEXT);
    return NET_FIND_ANSWER_BYTES;
}

int net_find_decode_answer(const uint8_t* data, int size, NetFindAnswer* a)
{
    if (size != NET_FIND_ANSWER_BYTES || memcmp(data, answer_magic, sizeof answer_magic) != 0 ||
        get16(data + 8) != FIND_PROTOCOL || data[15] != 0)
        return 0;
    // Decoded into a local first, so the caller's struct is untouched when a later check fails.
    NetFindAnswer got = {};
    got.port = (uint16_t)get16(data + 10);
    got.players = data[12];
    got.machines = data[13];
    got.open = data[14];
    if (got.port < 1 || got.machines < 1 || got.machines > 5 || got.players > 5 || got.open > 1 ||
        !get_text(data + 16, NET_NAME_TEXT, got.name) || !get_text(data + 32, NET_FIND_VERSION_TEXT, got.version))
        return 0;
    *a = got;
    return 1;
}

// Keeps a copy, so the caller's struct need not outlive the call; it must be called again when the
// game changes. Null stops the answering, as net_close does.
void net_find_set_answer(const NetFindAnswer* a)
{
    answering = a != nullptr;
    if (a)
        answer = *a;
}

int net_find_answer_to(const uint8_t* data, int size, uint8_t* out, int* out_size)
{
    if (!answering || !net_find_is_query(data, size))
        return 0;
    *out_size = net_find_encode_answer(answer, out);
    // An answer that could not be encoded has size 0 and counts as not handled, so the datagram
    // goes on to ENet.
    return *out_size > 0;
}

// The browser build has no UDP: it finds nothing and sends nothing.
#ifndef __EMSCRIPTEN__

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The text last accepted by net_find_set_destination; the 8 extra bytes hold a colon and up to
// five port digits.
char destination[NET_IP_TEXT + 8] = "127.0.0.1";
sockaddr_in fixed_target = {AF_INET, htons(NET_DEFAULT_PORT), {htonl(INADDR_LOOPBACK)}, {}};
int to_lan = 0;
int search_socket = -1;
NetGameFound found[NET_FIND_MAX];
int found_count = 0;

void send_query(const sockaddr_in& to)
{
    char ip[NET_IP_TEXT];
    if (!inet_ntop(AF_INET, &to.sin_addr, ip, sizeof ip) || !net_send_allowed(ip, ntohs(to.sin_port)))
        return;
    uint8_t query[NET_FIND_QUERY_BYTES];
    int n = net_find_encode_query(query);
    sendto(search_socket, query, (size_t)n, 0, (const sockaddr*)&to, sizeof to);
}

void ask_lan()
{
    // The machine itself, every interface's broadcast address, and the
    // limited broadcast (which goes out on the default route's interface).
    sockaddr_in to = fixed_target;
    // Only the address is replaced for each send; the port stays the one in fixed_target.
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    send_query(to);
    uint32_t sent[NET_MAX_OWN_ADDRESSES + 1];
    int sent_count = 0;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (const ifaddrs* i = list; i; i = i->ifa_next) {
            // IFF_BROADCAST is checked before ifa_broadaddr is used, because a point-to-point
            // interface keeps its peer's address in that same place.
            if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || !(i->ifa_flags & IFF_UP) ||
                !(i->ifa_flags & IFF_BROADCAST) || !i->ifa_broadaddr || sent_count == NET_MAX_OWN_ADDRESSES)
                continue;
            uint32_t b = ((const sockaddr_in*)i->ifa_broadaddr)->sin_addr.s_addr;
            // Two addresses on one subnet share a broadcast address, which should be asked only
            // once per round.
            int seen = 0;
            for (int k = 0; k < sent_count && !seen; k++)
                seen = sent[k] == b;
            if (seen)
                continue;
            sent[sent_count++] = b;
            to.sin_addr.s_addr = b;
            send_query(to);
        }
        freeifaddrs(list);
    }
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    send_query(to);
}

// A game is known by address and port together, so repeated answers refresh one entry while two
// games on one machine keep separate ones. When the table is full new games are ignored, but known
// ones are still refreshed.
void note_answer(const char* ip, const NetFindAnswer& a, uint32_t now)
{
    int k = 0;
    while (k < found_count && !(strcmp(found[k].address, ip) == 0 && found[k].game.port == a.port))
        k++;
    if (k == found_count) {
        if (found_count == NET_FIND_MAX)
            return;
        found_count++;
    }
    snprintf(found[k].address, sizeof found[k].address, "%s", ip);
    found[k].game = a;
    found[k].heard_ms = now;
}

}  // namespace

int net_find_set_destination(const char* where)
{
    if (strcmp(where, NET_FIND_LAN) == 0) {
        to_lan = 1;
        fixed_target.sin_port = htons(NET_DEFAULT_PORT);
        snprintf(destination, sizeof destination, "%s", where);
        return 1;
    }
    char ip[NET_IP_TEXT];
    const char* colon = strchr(where, ':');
    size_t len = colon ? (size_t)(colon - where) : strlen(where);
    if (len == 0 || len >= sizeof ip)
        return 0;
    memcpy(ip, where, len);
    ip[len] = '\0';
    long port = NET_DEFAULT_PORT;
    if (colon) {
        char* end = nullptr;
        port = strtol(colon + 1, &end, 10);
        // Refuses an empty port, trailing characters such as "80x", and numbers out of range.
        if (end == colon + 1 || *end || port < 1 || port > 65535)
            return 0;
    }
    in_addr a;
    // Takes numeric IPv4 only; host names are not looked up. Nothing is stored until this last
    // check passes, so a refused text leaves the old destination in force.
    if (inet_pton(AF_INET, ip, &a) != 1)
        return 0;
    to_lan = 0;
    fixed_target.sin_addr = a;
    fixed_target.sin_port = htons((uint16_t)port);
    snprintf(destination, sizeof destination, "%s", where);
    return 1;
}

const char* net_find_destination() { return destination; }

int net_find_start(char* error, int size)
{
    found_count = 0;
    // Starting again empties the list but keeps the open socket.
    if (search_socket >= 0)
        return 1;
    // Non-blocking, so that net_find_poll can read until nothing is left without stalling the
    // caller. No bind is needed: the first send gives the socket a port, and answers return to it.
    search_socket = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (search_socket < 0) {
        snprintf(error, (size_t)size, "cannot open a UDP socket");
        return 0;
    }
    int on = 1;
    // Without this option the system refuses sends to broadcast addresses.
    setsockopt(search_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    return 1;
}

void net_find_ask()
{
    if (search_socket < 0)
        return;
    if (to_lan)
        ask_lan();
    else
        send_query(fixed_target);
}

int net_find_poll(NetGameFound* games, int max)
{
    uint32_t now = net_now_ms();
    if (search_socket >= 0) {
        for (;;) {
            // One byte longer than an answer: an oversized datagram then reads as 49 bytes and
            // fails the size check, instead of being cut to a valid-looking 48.
            uint8_t data[NET_FIND_ANSWER_BYTES + 1];
            sockaddr_in from = {};
            socklen_t len = sizeof from;
            ssize_t n = recvfrom(search_socket, data, sizeof data, 0, (sockaddr*)&from, &len);
            if (n < 0)
                break;
            NetFindAnswer a;
            char ip[NET_IP_TEXT];
            if (net_find_decode_answer(data, (int)n, &a) && inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip))
                note_answer(ip, a, now);
        }
    }
    // Forget the games gone quiet, keeping the order of the rest.
    int kept = 0;
    // kept never passes k, so moving entries down overwrites none still to be looked at. The
    // unsigned difference stays right when the clock wraps: heard at 0xFFFFFF00 and now 0x100
    // gives 512 ms.
    for (int k = 0; k < found_count; k++)
        if ((uint32_t)(now - found[k].heard_ms) <= NET_FIND_FORGET_MS)
            found[kept++] = found[k];
    found_count = kept;
    // Games beyond max stay in the table and are only left out of this copy.
    int n = found_count < max ? found_count : max;
    for (int k = 0; k < n; k++)
        games[k] = found[k];
    return n;
}

void net_find_stop()
{
    if (search_socket >= 0)
        close(search_socket);
    // Marks the socket closed, so a second stop does nothing and the next start opens a new one.
    search_socket = -1;
    found_count = 0;
}

#else

// Nothing is ever sent from a tab, so every destination is as good as none.
int net_find_set_destination(const char*) { return 1; }
const char* net_find_destination() { return ""; }
int net_find_start(char* error, int size)
{
    // Start is the call that reports failure here; the other stubs quietly do nothing.
    snprintf(error, (size_t)size, "no UDP in a browser");
    return 0;
}
void net_find_ask() {}
int net_find_poll(NetGameFound*, int) { return 0; }
void net_find_stop() {}

#endif
