// net_ws.cpp -- a host's WebSocket side, on libwebsockets: one TCP port
// that serves the browser build's files over HTTP (http_files.cpp chooses
// them) and takes the WebSocket guests of browsers at WS_PATH.
//
// It never waits: every service is lws_service(context, -1), which only
// handles what is ready (any timeout of 0 or more sleeps until the next
// event). The game's tick services it from net_poll and from the
// keepalive of its sleeps.
//
// The link is the game's own framing: one WebSocket binary message is one
// message of net.h, and an empty one is a heartbeat. The host sends a
// heartbeat every HEARTBEAT_MS and the page answers each at once from its
// socket's callback, which browsers run at full rate even in a hidden
// tab; a link silent for the timeout is dead, as over ENet.
//
// The open network sees this port, so everything is bounded: the request
// head (lws refuses one over MAX_HEADER_BYTES and closes), the number of
// connections (MAX_CONNECTIONS; one more is closed at once), their life
// (5 s for a request to come, HTTP_ANSWER_SECONDS for a file to be read),
// a message (one longer than NET_MAX_MESSAGE closes its link, before its
// bytes are read: a frame announcing 64 MB is refused from its header),
// and what waits to be sent to a guest (OUT_RING messages; a guest that
// does not read is dropped).
#include "net_link.h"

#ifndef __EMSCRIPTEN__
#ifdef TUMBIX_WEBSOCKET

#include <arpa/inet.h>
#include <libwebsockets.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "http_files.h"

namespace {

constexpr int MAX_CONNECTIONS = 64;    // HTTP and WebSocket together
constexpr int MAX_HEADER_BYTES = 4096;
constexpr int HTTP_CHUNK = 16384;      // bytes of a file per write
constexpr int HTTP_ANSWER_SECONDS = 30;  // to take a whole file
constexpr int OUT_RING = 256;          // messages waiting for one guest
constexpr int EVENT_RING = 512;        // events waiting for the game
constexpr uint32_t HEARTBEAT_MS = 100;

enum { LINK_FREE, LINK_OPEN, LINK_CLOSING };

struct OutMessage {
    int size;
    uint8_t bytes[LWS_PRE + NET_MAX_MESSAGE];
};

struct Link {
    int state;
    lws* wsi;
    uint32_t last_heard;
    int beat_due;  // a heartbeat waits to go
    char address[48];
    uint8_t in[NET_MAX_MESSAGE];
    int in_size;
    int out_first, out_count;
    OutMessage out[OUT_RING];
};

// lws keeps one of these per connection, zeroed when it comes.
struct Session {
    int linked;    // a WebSocket guest's, on link below
    int link;
    int answering; // an HTTP request is being answered with file
    int file;
    size_t sent;
};

lws_context* context = nullptr;
int listen_port = 0;
int timeout_ms = 2000;
int connections = 0;
uint32_t last_beat = 0;
uint32_t bytes_sent = 0;

// A frame's header: 2 bytes up to 125 bytes of payload, 4 up to 65535
// (the host's frames are not masked).
int frame_head(size_t payload, int masked) { return (payload < 126 ? 2 : 4) + (masked ? 4 : 0); }
Link links[WS_MAX_LINKS];
NetEvent events[EVENT_RING];
int event_first = 0, event_count = 0;
uint8_t chunk[LWS_PRE + HTTP_CHUNK];

void push_event(int type, int link, const uint8_t* data, int size)
{
    if (event_count == EVENT_RING)
        return;  // the game is not reading: what it misses is lost with the link
    NetEvent& ev = events[(event_first + event_count) % EVENT_RING];
    event_count++;
    ev.type = type;
    ev.peer = link;
    ev.size = size;
    if (size > 0)
        memcpy(ev.data, data, (size_t)(size > NET_MAX_MESSAGE ? NET_MAX_MESSAGE : size));
}

int free_link()
{
    for (int k = 0; k < WS_MAX_LINKS; k++)
        if (links[k].state == LINK_FREE)
            return k;
    return -1;
}

// Its end to the game (once), and the socket closed once what waits for
// it has gone (the reason of a refusal, a goodbye), within a second.
void end_link(int k, int tell)
{
    Link& l = links[k];
    if (l.state != LINK_OPEN)
        return;
    if (tell)
        push_event(NET_EVENT_DISCONNECTED, k, nullptr, 0);
    l.state = LINK_CLOSING;
    l.beat_due = 0;
    if (!l.wsi)
        return;
    if (l.out_count > 0) {
        lws_set_timeout(l.wsi, PENDING_TIMEOUT_CLOSE_SEND, 1);
        lws_callback_on_writable(l.wsi);
    } else {
        lws_set_timeout(l.wsi, PENDING_TIMEOUT_CLOSE_SEND, LWS_TO_KILL_ASYNC);
    }
}

void peer_text(lws* wsi, char* out, int size)
{
    out[0] = '\0';
    sockaddr_storage sa;
    socklen_t len = sizeof sa;
    int fd = lws_get_socket_fd(wsi);
    if (fd < 0 || getpeername(fd, (sockaddr*)&sa, &len) != 0)
        return;
    char ip[INET6_ADDRSTRLEN] = "?";
    unsigned port = 0;
    if (sa.ss_family == AF_INET) {
        const sockaddr_in* a = (const sockaddr_in*)&sa;
        inet_ntop(AF_INET, &a->sin_addr, ip, sizeof ip);
        port = ntohs(a->sin_port);
    } else if (sa.ss_family == AF_INET6) {
        const sockaddr_in6* a = (const sockaddr_in6*)&sa;
        inet_ntop(AF_INET6, &a->sin6_addr, ip, sizeof ip);
        port = ntohs(a->sin6_port);
        // An IPv4 guest on a dual socket: its plain address.
        if (strncmp(ip, "::ffff:", 7) == 0)
            memmove(ip, ip + 7, strlen(ip + 7) + 1);
    }
    // Shown only, so a short buffer may cut it; nothing is left half-made.
    if (snprintf(out, (size_t)size, "%s:%u", ip, port) < 0 && size > 0)
        out[0] = '\0';
}

uint32_t now_ms() { return net_now_ms(); }

// A short text answer, after which the connection closes: the refusals
// (their status and reason) and the host's mark.
int answer_text(lws* wsi, int status, const char* text)
{
    int n = (int)strlen(text);
    uint8_t head[LWS_PRE + 256];
    uint8_t* start = head + LWS_PRE;
    uint8_t* p = start;
    uint8_t* end = head + sizeof head - 1;
    if (lws_add_http_common_headers(wsi, (unsigned)status, "text/plain", (lws_filepos_t)n, &p, end) ||
        lws_add_http_header_by_token(wsi, WSI_TOKEN_CONNECTION, (const uint8_t*)"close", 5, &p, end) ||
        lws_finalize_write_http_header(wsi, start, &p, end))
        return -1;
    memcpy(chunk + LWS_PRE, text, (size_t)n);
    lws_write(wsi, chunk + LWS_PRE, (size_t)n, LWS_WRITE_HTTP_FINAL);
    return -1;
}

int refuse_http(lws* wsi, int status)
{
    const char* reason = status == 404 ? "not found" : status == 405 ? "method not allowed"
                       : status == 414 ? "request path too long" : "bad request";
    char body[64];
    snprintf(body, sizeof body, "%d %s\n", status, reason);
    return answer_text(wsi, status, body);
}

int answer_http(lws* wsi, Session* s, const char* in, size_t len)
{
    // Only GET (and HEAD, which lws answers with the head alone).
    if (lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) <= 0 &&
        lws_hdr_total_length(wsi, WSI_TOKEN_HEAD_URI) <= 0)
        return refuse_http(wsi, 405);
    // The socket's path asked for plainly: the page asks it to learn
    // that a host served it, and joins that host.
    size_t path_end = 0;
    while (path_end < len && in[path_end] != '?' && in[path_end] != '\0')
        path_end++;
    if (path_end == strlen(WS_PATH) && memcmp(in, WS_PATH, path_end) == 0)
        return answer_text(wsi, 200, "tumbix host\n");
    int row = http_choose_file(in, (int)len);
    size_t size = 0;
    if (row < 0)
        return refuse_http(wsi, -row);
    if (!http_file_data(row, &size))
        return refuse_http(wsi, HTTP_NOT_FOUND);
    uint8_t head[LWS_PRE + 512];
    uint8_t* start = head + LWS_PRE;
    uint8_t* p = start;
    uint8_t* end = head + sizeof head - 1;
    if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, http_file_type(row), (lws_filepos_t)size, &p, end))
        return -1;
    // The page and the game change together with the host's build.
    static const char no_store[] = "no-cache";
    if (lws_add_http_header_by_token(wsi, WSI_TOKEN_HTTP_CACHE_CONTROL, (const uint8_t*)no_store,
                                     (int)strlen(no_store), &p, end))
        return -1;
    if (lws_finalize_write_http_header(wsi, start, &p, end))
        return -1;
    s->answering = 1;
    s->file = row;
    s->sent = 0;
    // A reader too slow to take the file in this time is let go.
    lws_set_timeout(wsi, PENDING_TIMEOUT_HTTP_CONTENT, HTTP_ANSWER_SECONDS);
    lws_callback_on_writable(wsi);
    return 0;
}

int write_http(lws* wsi, Session* s)
{
    size_t size = 0;
    const uint8_t* data = s->answering ? http_file_data(s->file, &size) : nullptr;
    if (!data)
        return -1;
    size_t n = size - s->sent;
    if (n > (size_t)HTTP_CHUNK)
        n = HTTP_CHUNK;
    int last = s->sent + n >= size;
    memcpy(chunk + LWS_PRE, data + s->sent, n);
    if (lws_write(wsi, chunk + LWS_PRE, n, last ? LWS_WRITE_HTTP_FINAL : LWS_WRITE_HTTP) != (int)n)
        return -1;
    s->sent += n;
    if (!last) {
        lws_callback_on_writable(wsi);
        return 0;
    }
    s->answering = 0;
    return lws_http_transaction_completed(wsi) ? -1 : 0;
}

int want_socket(lws* wsi)
{
    char uri[64];
    if (lws_hdr_total_length(wsi, WSI_TOKEN_GET_URI) >= (int)sizeof uri)
        return 0;
    if (lws_hdr_copy(wsi, uri, sizeof uri, WSI_TOKEN_GET_URI) < 0)
        return 0;
    return strcmp(uri, WS_PATH) == 0 && free_link() >= 0;
}

void receive(Session* s, lws* wsi, const uint8_t* in, size_t len)
{
    if (!s->linked)
        return;
    Link& l = links[s->link];
    if (l.state != LINK_OPEN)
        return;
    l.last_heard = now_ms();
    // The whole message as announced so far: what came, what is still to
    // come of this frame. A longer one than any of ours ends the link.
    size_t whole = (size_t)l.in_size + len + lws_remaining_packet_payload(wsi);
    if (whole > (size_t)NET_MAX_MESSAGE || !lws_frame_is_binary(wsi)) {
        end_link(s->link, 1);
        return;
    }
    memcpy(l.in + l.in_size, in, len);
    l.in_size += (int)len;
    if (!lws_is_final_fragment(wsi) || lws_remaining_packet_payload(wsi) > 0)
        return;
    if (l.in_size > 0)
        push_event(NET_EVENT_RECEIVED, s->link, l.in, l.in_size);
    l.in_size = 0;
}

int write_socket(Session* s, lws* wsi)
{
    if (!s->linked)
        return -1;
    Link& l = links[s->link];
    if (l.state == LINK_FREE || (l.state == LINK_CLOSING && l.out_count == 0))
        return -1;
    if (l.out_count > 0) {
        OutMessage& m = l.out[l.out_first];
        if (lws_write(wsi, m.bytes + LWS_PRE, (size_t)m.size, LWS_WRITE_BINARY) < m.size)
            return -1;
        bytes_sent += (uint32_t)(m.size + frame_head((size_t)m.size, 0));
        l.out_first = (l.out_first + 1) % OUT_RING;
        l.out_count--;
    } else if (l.beat_due) {
        l.beat_due = 0;
        if (lws_write(wsi, chunk + LWS_PRE, 0, LWS_WRITE_BINARY) < 0)
            return -1;
        bytes_sent += (uint32_t)frame_head(0, 0);
    }
    if (l.out_count > 0 || l.beat_due || l.state == LINK_CLOSING)
        lws_callback_on_writable(wsi);
    return 0;
}

int callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len)
{
    Session* s = (Session*)user;
    switch (reason) {
    case LWS_CALLBACK_FILTER_NETWORK_CONNECTION:
        // One too many is closed before it costs anything.
        return connections >= MAX_CONNECTIONS ? 1 : 0;
    case LWS_CALLBACK_SERVER_NEW_CLIENT_INSTANTIATED:
        connections++;
        return 0;
    case LWS_CALLBACK_WSI_DESTROY:
        if (connections > 0)
            connections--;
        return 0;
    case LWS_CALLBACK_HTTP:
        return answer_http(wsi, s, (const char*)in, len);
    case LWS_CALLBACK_HTTP_WRITEABLE:
        return write_http(wsi, s);
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION:
        return want_socket(wsi) ? 0 : 1;
    case LWS_CALLBACK_ESTABLISHED: {
        int k = free_link();
        if (k < 0)
            return -1;
        s->linked = 1;
        s->link = k;
        Link& l = links[k];
        memset(&l, 0, sizeof l);
        l.state = LINK_OPEN;
        l.wsi = wsi;
        l.last_heard = now_ms();
        peer_text(wsi, l.address, sizeof l.address);
        push_event(NET_EVENT_CONNECTED, k, nullptr, 0);
        return 0;
    }
    case LWS_CALLBACK_RECEIVE:
        receive(s, wsi, (const uint8_t*)in, len);
        return s->linked && links[s->link].state == LINK_OPEN ? 0 : -1;
    case LWS_CALLBACK_SERVER_WRITEABLE:
        return write_socket(s, wsi);
    case LWS_CALLBACK_CLOSED:
        if (s && s->linked) {
            end_link(s->link, 1);
            links[s->link].state = LINK_FREE;
            links[s->link].wsi = nullptr;
            s->linked = 0;
        }
        return 0;
    default:
        return 0;
    }
}

const lws_protocols protocols[] = {
    // rx_buffer_size 0: it would also cap the HTTP side's chunks.
    {"tumbix", callback, sizeof(Session), 0, 0, nullptr, 0},
    {nullptr, nullptr, 0, 0, 0, nullptr, 0},
};

// A silent guest is pinged by lws after 3 s and closed after 6 s: a
// backstop under the heartbeats' own timeout.
const lws_retry_bo_t idle_policy = {nullptr, 0, 0, 3, 6, 0};

void service()
{
    if (!context)
        return;
    // Twice: the writes one pass asks for go out in the next.
    lws_service(context, -1);
    lws_service(context, -1);
}

void check_silence()
{
    uint32_t now = now_ms();
    for (int k = 0; k < WS_MAX_LINKS; k++)
        if (links[k].state == LINK_OPEN && (int32_t)(now - links[k].last_heard) > timeout_ms)
            end_link(k, 1);
}

}  // namespace

int ws_built() { return 1; }

int ws_open(int port, const char* dir, char* why, int size)
{
    if (context)
        ws_close(0);
    if (!http_files_load(dir, why, size))
        return 0;
    lws_set_log_level(0, nullptr);
    lws_context_creation_info info;
    memset(&info, 0, sizeof info);
    info.port = port;
    info.protocols = protocols;
    info.max_http_header_data = MAX_HEADER_BYTES;
    info.max_http_header_pool = MAX_CONNECTIONS;
    info.timeout_secs = 5;
    info.timeout_secs_ah_idle = 5;
    info.keepalive_timeout = 5;
    info.retry_and_idle_policy = &idle_policy;
    info.gid = -1;
    info.uid = -1;
    info.options = LWS_SERVER_OPTION_VALIDATE_UTF8;
    memset(links, 0, sizeof links);
    event_first = event_count = 0;
    connections = 0;
    context = lws_create_context(&info);
    if (!context) {
        http_files_free();
        if (why && size > 0)
            snprintf(why, (size_t)size, "cannot listen on TCP port %d (in use?)", port);
        return 0;
    }
    listen_port = port;
    lws_vhost* vhost = lws_get_vhost_by_name(context, "default");
    if (vhost && lws_get_vhost_listen_port(vhost) > 0)
        listen_port = lws_get_vhost_listen_port(vhost);
    last_beat = now_ms();
    bytes_sent = 0;
    return 1;
}

void ws_close(int linger_ms)
{
    if (!context)
        return;
    // What was sent last (a goodbye) goes out before the sockets close.
    uint32_t until = now_ms() + (uint32_t)(linger_ms > 0 ? linger_ms : 0);
    for (;;) {
        int waiting = 0;
        for (int k = 0; k < WS_MAX_LINKS; k++)
            if (links[k].state == LINK_OPEN && links[k].out_count > 0)
                waiting = 1;
        if (!waiting || (int32_t)(until - now_ms()) <= 0)
            break;
        service();
        net_sleep_ms(1);
    }
    lws_context_destroy(context);
    context = nullptr;
    listen_port = 0;
    memset(links, 0, sizeof links);
    event_first = event_count = 0;
    http_files_free();
}

int ws_is_open() { return context != nullptr; }

int ws_port() { return listen_port; }

void ws_set_timeout_ms(int ms) { timeout_ms = ms < 200 ? 200 : ms; }

void ws_keepalive()
{
    if (!context)
        return;
    uint32_t now = now_ms();
    if ((uint32_t)(now - last_beat) >= HEARTBEAT_MS) {
        last_beat = now;
        for (int k = 0; k < WS_MAX_LINKS; k++)
            if (links[k].state == LINK_OPEN && links[k].wsi) {
                links[k].beat_due = 1;
                lws_callback_on_writable(links[k].wsi);
            }
    }
    service();
}

int ws_poll(NetEvent* ev)
{
    ev->type = NET_EVENT_NONE;
    ev->peer = -1;
    ev->size = 0;
    if (!context)
        return 0;
    if (event_count == 0) {
        ws_keepalive();
        if (event_count == 0)
            check_silence();
    }
    if (event_count == 0)
        return 0;
    *ev = events[event_first];
    event_first = (event_first + 1) % EVENT_RING;
    event_count--;
    return 1;
}

int ws_send(int link, const void* data, int size)
{
    if (link < 0 || link >= WS_MAX_LINKS || size <= 0 || size > NET_MAX_MESSAGE)
        return 0;
    Link& l = links[link];
    if (l.state != LINK_OPEN || !l.wsi)
        return 0;
    if (l.out_count == OUT_RING) {
        end_link(link, 1);  // not reading for so long: gone, for the game
        return 0;
    }
    OutMessage& m = l.out[(l.out_first + l.out_count) % OUT_RING];
    l.out_count++;
    m.size = size;
    memcpy(m.bytes + LWS_PRE, data, (size_t)size);
    lws_callback_on_writable(l.wsi);
    service();
    return 1;
}

void ws_drop(int link)
{
    if (link >= 0 && link < WS_MAX_LINKS)
        end_link(link, 1);
}

uint32_t ws_bytes_sent() { return context ? bytes_sent : 0; }

void ws_peer_address(int link, char* out, int size)
{
    if (size <= 0)
        return;
    out[0] = '\0';
    if (link >= 0 && link < WS_MAX_LINKS && links[link].state == LINK_OPEN)
        snprintf(out, (size_t)size, "%s", links[link].address);
}

#else  // !TUMBIX_WEBSOCKET: a build without libwebsockets (the handheld's)

#include <cstdio>

int ws_built() { return 0; }
int ws_open(int, const char*, char* why, int size)
{
    if (why && size > 0)
        snprintf(why, (size_t)size, "this build has no WebSocket server (built without libwebsockets)");
    return 0;
}
void ws_close(int) {}
int ws_is_open() { return 0; }
int ws_port() { return 0; }
void ws_set_timeout_ms(int) {}
int ws_poll(NetEvent* ev)
{
    ev->type = NET_EVENT_NONE;
    return 0;
}
int ws_send(int, const void*, int) { return 0; }
void ws_keepalive() {}
void ws_drop(int) {}
void ws_peer_address(int, char* out, int size)
{
    if (size > 0)
        out[0] = '\0';
}
uint32_t ws_bytes_sent() { return 0; }

#endif  // TUMBIX_WEBSOCKET
#endif  // __EMSCRIPTEN__
