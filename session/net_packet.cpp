// net_packet.cpp -- encoding and checking the network messages.
#include "net_packet.h"

#include <cstring>

#include "../frontend/byte_fields.h"

namespace {

// Both ends of MSG_START go through this check: net_encode before it writes a byte of the
// settings, net_decode after settings_read, which checks nothing itself. The limits match those
// noted on NetSettings, and 0 means at least one field is outside them.
int settings_ok(const NetSettings& s)
{
    if (s.max_level < 0 || s.max_level > 99)
        return 0;
    // Measured against max_level, which the check above has already bounded, so start_level cannot
    // exceed 99 either: with max_level 20, a start_level of 20 passes and 21 fails.
    if (s.start_level < 0 || s.start_level > s.max_level)
        return 0;
    if (s.player_count < 1 || s.player_count > NET_MAX_MACHINES)
        return 0;
    if (s.game_mode != 0 && s.game_mode != 1)
        return 0;
    if (s.difficulty < 0 || s.difficulty > 4)
        return 0;
    for (uint8_t c : s.control_scheme)
        if (c > 1)
            return 0;
    return s.sound <= 1;
}

// Machines and their players: 1 .. 5 machines, each with at least one
// player, no more than five players in all.
int machines_ok(int machines, const uint8_t* count)
{
    if (machines < 1 || machines > NET_MAX_MACHINES)
        return 0;
    int total = 0;
    for (int k = 0; k < machines; k++) {
        if (count[k] < 1 || count[k] > NET_MAX_MACHINES)
            return 0;
        total += count[k];
    }
    return total <= NET_MAX_MACHINES;
}

}  // namespace

// Exactly one of the two sound branches runs, so both orders give the same length. Reader and
// writer must therefore name the same order: a mismatch would pass the length check, and since the
// sound flag and the schemes are all 0 or 1, settings_ok would not notice the swapped bytes.
void settings_write(ByteWriter& w, const NetSettings& s, SettingsOrder order)
{
    w.i32(s.max_level);
    w.i32(s.start_level);
    w.i32(s.player_count);
    w.i32(s.game_mode);
    w.i32(s.difficulty);
    if (order == SOUND_THEN_SCHEMES)
        w.u8(s.sound);
    for (uint8_t c : s.control_scheme)
        w.u8(c);
    if (order == SCHEMES_THEN_SOUND)
        w.u8(s.sound);
}

// Mirrors settings_write field by field; a change to one must be made in the other. The values are
// stored unchecked, so the caller has to run its own range check before using them.
void settings_read(ByteReader& r, NetSettings* s, SettingsOrder order)
{
    s->max_level = r.i32();
    s->start_level = r.i32();
    s->player_count = r.i32();
    s->game_mode = r.i32();
    s->difficulty = r.i32();
    if (order == SOUND_THEN_SCHEMES)
        s->sound = (uint8_t)r.u8();
    for (uint8_t& c : s->control_scheme)
        c = (uint8_t)r.u8();
    if (order == SCHEMES_THEN_SOUND)
        s->sound = (uint8_t)r.u8();
}

NetMessage net_cmd_message(int type, int machine, uint32_t step, uint32_t pad, uint32_t slots)
{
    // Zeroes the whole message first, so the members that this type does not use hold nothing
    // stray.
    NetMessage m = {};
    m.type = type;
    m.cmd.machine = (uint8_t)machine;
    m.cmd.step = step;
    m.cmd.pad = pad;
    m.cmd.slots = slots;
    return m;
}

// The type byte goes first and selects the one member that is written. Some cases return 0 after
// that byte is already in out, so the buffer's contents count only when the length returned is not
// 0. MSG_CMD, for example, takes 1 + 1 + 4 + 4 + 4 = 14 bytes.
int net_encode(const NetMessage& m, uint8_t* out)
{
    ByteWriter w{out};
    w.u8((uint32_t)m.type);
    switch (m.type) {
    case MSG_HELLO:
        w.u32(m.hello.magic);
        w.u16(m.hello.protocol);
        w.text(m.hello.version, NET_VERSION_TEXT);
        w.u64(m.hello.data_hash);
        w.u8(m.hello.local_players);
        w.u8(m.hello.rollback);
        w.text(m.hello.name, NET_NAME_TEXT);
        break;
    case MSG_REFUSE:
        w.text(m.reason, NET_REASON_TEXT);
        break;
    case MSG_WELCOME:
        w.u8(m.machine);
        break;
    case MSG_LOBBY:
        // The number of machines bounds the loop below, which indexes tables of NET_MAX_MACHINES
        // entries.
        if (m.lobby.machines < 1 || m.lobby.machines > NET_MAX_MACHINES)
            return 0;
        w.u8(m.lobby.machines);
        for (int k = 0; k < m.lobby.machines; k++) {
            w.u8(m.lobby.count[k]);
            w.text(m.lobby.address[k], NET_ADDRESS_TEXT);
            w.text(m.lobby.name[k], NET_NAME_TEXT);
            w.u16(m.lobby.rtt_ms[k]);
        }
        break;
    case MSG_PING:
    case MSG_PONG:
        w.u32(m.token);
        break;
    case MSG_START: {
        const NetStart& s = m.start;
        if (!machines_ok(s.machines, s.count) || !settings_ok(s.settings))
            return 0;
        w.u32(s.seed);
        w.u8(s.delay);
        w.u8(s.window);
        w.u16(s.start_in_ms);
        w.u16(s.your_rtt_ms);
        w.u8(s.machines);
        for (int k = 0; k < s.machines; k++)
            w.u8(s.count[k]);
        settings_write(w, s.settings, SCHEMES_THEN_SOUND);
        break;
    }
    case MSG_CMD:
    case MSG_TICK:
        w.u8(m.cmd.machine);
        w.u32(m.cmd.step);
        w.u32(m.cmd.pad);
        w.u32(m.cmd.slots);
        break;
    case MSG_CMDS:
    case MSG_TICKS:
        if (m.cmds.count < 1 || m.cmds.count > NET_CMDS_MAX)
            return 0;
        w.u8(m.cmds.machine);
        w.u32(m.cmds.first_step);
        w.u8(m.cmds.count);
        // Only first_step is sent; entry k belongs to step first_step + k, so the entries must be
        // in step order without gaps.
        for (int k = 0; k < m.cmds.count; k++) {
            w.u32(m.cmds.pad[k]);
            w.u32(m.cmds.slots[k]);
        }
        break;
    case MSG_DIGEST:
    case MSG_TICK_DIGEST:
        w.u8(m.digest.machine);
        w.u32(m.digest.step);
        w.u32(m.digest.tick);
        w.u64(m.digest.digest);
        break;
    case MSG_BYE:
        w.u8(m.bye.machine);
        w.u8(m.bye.reason);
        w.u32(m.bye.tick);
        break;
    case MSG_GONE:
        w.u8(m.gone.machine);
        w.u32(m.gone.from_step);
        w.u32(m.gone.from_tick);
        break;
    default:
        return 0;
    }
    return w.size;
}

// Bad input is refused in three stages: the total size, then each type's ranges, then at the end
// whether the reader ran short or bytes remain. After a refusal past the first stage, m may be
// partly filled and must not be used.
int net_decode(const uint8_t* data, int size, NetMessage* m)
{
    if (!data || size < 1 || size > NET_MESSAGE_BYTES)
        return 0;
    // Clears what the message does not carry, such as the lobby entries beyond its number of
    // machines.
    memset(m, 0, sizeof *m);
    ByteReader r{data, size};
    m->type = (int)r.u8();
    switch (m->type) {
    case MSG_HELLO:
        m->hello.magic = r.u32();
        m->hello.protocol = (uint16_t)r.u16();
        r.text(m->hello.version, NET_VERSION_TEXT);
        m->hello.data_hash = r.u64();
        m->hello.local_players = (uint8_t)r.u8();
        m->hello.rollback = (uint8_t)r.u8();
        r.text(m->hello.name, NET_NAME_TEXT);
        if (m->hello.local_players < 1 || m->hello.local_players > NET_MAX_MACHINES || m->hello.rollback > 1)
            return 0;
        // Magic and protocol are checked by the host, which answers a
        // stranger with a reason.
        break;
    case MSG_REFUSE:
        r.text(m->reason, NET_REASON_TEXT);
        break;
    case MSG_WELCOME:
        m->machine = (uint8_t)r.u8();
        // A guest's number starts at 1, since 0 is the host.
        if (m->machine < 1 || m->machine >= NET_MAX_MACHINES)
            return 0;
        break;
    case MSG_LOBBY:
        m->lobby.machines = (uint8_t)r.u8();
        if (m->lobby.machines < 1 || m->lobby.machines > NET_MAX_MACHINES)
            return 0;
        for (int k = 0; k < m->lobby.machines; k++) {
            m->lobby.count[k] = (uint8_t)r.u8();
            r.text(m->lobby.address[k], NET_ADDRESS_TEXT);
            r.text(m->lobby.name[k], NET_NAME_TEXT);
            m->lobby.rtt_ms[k] = (uint16_t)r.u16();
        }
        // The sum of players can be judged only once every count has been read; the check before
        // the loop covers just the number of machines.
        if (!machines_ok(m->lobby.machines, m->lobby.count))
            return 0;
        break;
    case MSG_PING:
    case MSG_PONG:
        m->token = r.u32();
        break;
    case MSG_START: {
        NetStart& s = m->start;
        s.seed = r.u32();
        s.delay = (uint8_t)r.u8();
        s.window = (uint8_t)r.u8();
        s.start_in_ms = (uint16_t)r.u16();
        s.your_rtt_ms = (uint16_t)r.u16();
        s.machines = (uint8_t)r.u8();
        // This must come before the loop: the byte can be as large as 255, while count has room
        // for NET_MAX_MACHINES entries.
        if (s.machines < 1 || s.machines > NET_MAX_MACHINES)
            return 0;
        for (int k = 0; k < s.machines; k++)
            s.count[k] = (uint8_t)r.u8();
        settings_read(r, &s.settings, SCHEMES_THEN_SOUND);
        // A window of 0 is valid and means lockstep, but the delay must be at least 1.
        if (s.delay < 1 || s.delay > NET_MAX_DELAY || s.window > NET_MAX_WINDOW || s.start_in_ms > 5000)
            return 0;
        if (!machines_ok(s.machines, s.count) || !settings_ok(s.settings))
            return 0;
        break;
    }
    case MSG_CMD:
    case MSG_TICK:
        m->cmd.machine = (uint8_t)r.u8();
        m->cmd.step = r.u32();
        m->cmd.pad = r.u32();
        m->cmd.slots = r.u32();
        // Any bit outside the masks refuses the message: pad bit 18 is the last one allowed, so
        // 0x40000 passes and 0x80000 does not.
        if (m->cmd.machine >= NET_MAX_MACHINES || (m->cmd.pad & ~NET_PAD_MASK) ||
            (m->cmd.slots & ~NET_SLOTS_MASK))
            return 0;
        break;
    case MSG_CMDS:
    case MSG_TICKS: {
        NetCmds& c = m->cmds;
        c.machine = (uint8_t)r.u8();
        c.first_step = r.u32();
        c.count = (uint8_t)r.u8();
        // The last test keeps first_step + count - 1 from wrapping past 32 bits. With count 3 the
        // highest first_step accepted is 0xfffffffd, whose steps end at 0xffffffff. count is
        // tested for at least 1 earlier in the same condition, so count - 1 is not negative here.
        if (c.machine >= NET_MAX_MACHINES || c.count < 1 || c.count > NET_CMDS_MAX ||
            c.first_step > 0xffffffffu - (uint32_t)(c.count - 1))
            return 0;
        for (int k = 0; k < c.count; k++) {
            c.pad[k] = r.u32();
            c.slots[k] = r.u32();
            if ((c.pad[k] & ~NET_PAD_MASK) || (c.slots[k] & ~NET_SLOTS_MASK))
                return 0;
        }
        break;
    }
    case MSG_DIGEST:
    case MSG_TICK_DIGEST:
        m->digest.machine = (uint8_t)r.u8();
        m->digest.step = r.u32();
        m->digest.tick = r.u32();
        m->digest.digest = r.u64();
        if (m->digest.machine >= NET_MAX_MACHINES)
            return 0;
        break;
    case MSG_BYE:
        m->bye.machine = (uint8_t)r.u8();
        m->bye.reason = (uint8_t)r.u8();
        m->bye.tick = r.u32();
        // Machine 0 is accepted here, unlike in MSG_GONE, because the host can also leave or find
        // a difference.
        if (m->bye.machine >= NET_MAX_MACHINES || m->bye.reason > BYE_DESYNC)
            return 0;
        break;
    case MSG_GONE:
        m->gone.machine = (uint8_t)r.u8();
        m->gone.from_step = r.u32();
        m->gone.from_tick = r.u32();
        if (m->gone.machine < 1 || m->gone.machine >= NET_MAX_MACHINES)
            return 0;
        break;
    default:
        return 0;
    }
    // Exactly the fields: nothing missing, nothing left over.
    return !r.failed && r.left() == 0;
}
