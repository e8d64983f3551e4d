// count_trace.cpp -- counts the guest instructions and the modelled cycles of
// a qemu log made with qemu-arm -d in_asm,exec,nochain: every translated
// block is listed once ("IN:" and one line per instruction with its
// encoding), and every execution of a block logs one "Trace" line with its
// thread, address and the symbol of the main program it lies in (nothing
// in a library). A block runs whole, so the instructions executed are the
// sum of the sizes of the blocks executed.
//
// A segment runs from the block after tumbix_cost_begin up to
// tumbix_cost_end, in the thread that ran them; a log may hold any number
// of segments, in any threads. The blocks from the entry to flip_screen
// until the main program runs anything else are the page flip, counted
// apart within the segment.
//
// Cycles follow a simple ARM9E model with perfect caches, each instruction
// classified from its encoding: one cycle an instruction, two with a
// register-specified shift; a load 1.5 (its result arrives a cycle late
// about every other time); a multiply 3, a long multiply 4; LDM/STM one a
// register; a taken branch (B, BL, BX, a load or ALU write to the pc) 3,
// a load of the pc 5, an LDM that loads it two more than its registers.
// qemu ends a block at every branch, so a conditional branch is its
// block's last instruction, and it was taken when the next block of the
// same thread does not start right after it; a conditional instruction
// inside a block is charged as though it ran.
//
//   count-trace < LOG      one line a segment: "<instructions> <cycles>
//                          <flip instructions> <flip cycles> <ARMv5
//                          instructions run in the main program> <in
//                          libraries>" (ones an ARMv4T core lacks)
//   count-trace -s < LOG   and the busiest symbols over all segments on
//                          standard error, library code under the symbol
//                          of the main program that ran last
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Costs are kept in half cycles, for the loads' 1.5.
struct Cost {
    int ran;        // the instruction executed (a branch: taken)
    int skipped;    // its condition failed (a branch: not taken)
    bool branches;  // may leave the straight line
};

int popcount16(uint32_t v)
{
    return __builtin_popcount(v & 0xffff);
}

Cost arm_cost(uint32_t w)
{
    const uint32_t cond = w >> 28;
    const int pc_dest = ((w >> 12) & 15) == 15;
    if (cond == 15) {  // the unconditional space: BLX <label>, PLD and the like
        if ((w & 0x0e000000) == 0x0a000000)
            return {6, 6, true};
        return {2, 2, false};
    }
    if ((w & 0x0ffffff0) == 0x012fff10 || (w & 0x0ffffff0) == 0x012fff30)  // BX, BLX reg
        return {6, 2, true};
    switch ((w >> 25) & 7) {
    case 0:
    case 1: {
        const bool imm = (w >> 25) & 1;
        if (!imm && (w & 0x0fc000f0) == 0x00000090)  // MUL, MLA
            return {6, 2, false};
        if (!imm && (w & 0x0f8000f0) == 0x00800090)  // UMULL .. SMLAL
            return {8, 2, false};
        if (!imm && (w & 0x0fb00ff0) == 0x01000090)  // SWP
            return {4, 2, false};
        if (!imm && (w & 0x0f900090) == 0x01000080)  // SMULxy, SMLAxy and kin
            return {6, 2, false};
        if (!imm && (w & 0x90) == 0x90) {            // halfword, signed, double transfers
            const bool load = (w >> 20) & 1;
            const int sh = (w >> 5) & 3;
            if (!load && sh >= 2)  // LDRD, STRD
                return {4, 2, false};
            if (load)
                return {pc_dest ? 10 : 3, 2, pc_dest != 0};
            return {2, 2, false};
        }
        if (!imm && (w & 0x0f900000) == 0x01000000)  // MRS, MSR, CLZ, QADD ...
            return {2, 2, false};
        const uint32_t op = (w >> 21) & 15;
        const bool test_only = op >= 8 && op <= 11;  // TST, TEQ, CMP, CMN
        int c = 2;
        if (!imm && (w & 0x10))  // shift by a register
            c += 2;
        if (pc_dest && !test_only)
            return {c + 4, 2, true};
        return {c, 2, false};
    }
    case 2:
    case 3: {  // LDR, STR, LDRB, STRB
        const bool load = (w >> 20) & 1;
        if (load)
            return pc_dest ? Cost{10, 2, true} : Cost{3, 2, false};
        return {2, 2, false};
    }
    case 4: {  // LDM, STM
        const int n = std::max(1, popcount16(w));
        const bool load = (w >> 20) & 1;
        if (load && (w & 0x8000))
            return {2 * n + 4, 2, true};
        return {2 * n, 2, false};
    }
    case 5:  // B, BL
        return {6, 2, true};
    case 6:  // coprocessor transfers: none on this core, charged as a load
        return {3, 2, false};
    default:
        if ((w & 0x0f000000) == 0x0f000000)  // SWI
            return {6, 2, true};
        return {2, 2, false};
    }
}

// Whether an ARM encoding is one the ARM920T (ARMv4T) does not have:
// CLZ, BLX, LDRD/STRD, PLD, the saturating and the 16-bit multiplies.
bool beyond_v4t(uint32_t w)
{
    const uint32_t cond = w >> 28;
    if (cond == 15)
        return (w & 0x0e000000) == 0x0a000000 || (w & 0xfd70f000) == 0xf550f000;  // BLX, PLD
    if ((w & 0x0ffffff0) == 0x012fff30)  // BLX register
        return true;
    if ((w & 0x0fff0ff0) == 0x016f0f10)  // CLZ
        return true;
    if ((w & 0x0f900ff0) == 0x01000050)  // QADD, QSUB, QDADD, QDSUB
        return true;
    if ((w & 0x0f900090) == 0x01000080)  // SMULxy, SMLAxy, SMULWy and kin
        return true;
    return (w & 0x0e1000d0) == 0x000000d0;  // LDRD, STRD
}

// Thumb code (none in these builds, but a library may hold some): the
// same model on the 16-bit encodings.
Cost thumb_cost(uint32_t h)
{
    if ((h & 0xf000) == 0xd000 && (h & 0x0f00) < 0x0e00)  // conditional branch
        return {6, 2, true};
    if ((h & 0xe000) == 0xe000 || (h & 0xff00) == 0x4700)  // B, BL/BLX halves, BX/BLX
        return {6, 6, true};
    if ((h & 0xffc0) == 0x4340)  // MUL
        return {6, 6, false};
    if ((h & 0xf600) == 0xb400 || (h & 0xf000) == 0xc000) {  // PUSH, POP, LDMIA, STMIA
        int n = __builtin_popcount(h & 0xff);
        if ((h & 0xf600) == 0xb400)
            n += (h >> 8) & 1;  // lr or pc
        n = std::max(n, 1);
        const bool pops_pc = (h & 0xff00) == 0xbd00;
        return {2 * n + (pops_pc ? 4 : 0), 2 * n, pops_pc};
    }
    const bool load = (h & 0xf800) == 0x4800 || ((h & 0xf000) == 0x5000 && (h & 0x0800)) ||
                      ((h & 0xe000) == 0x6000 && (h & 0x0800)) ||
                      ((h & 0xf000) == 0x8000 && (h & 0x0800)) || (h & 0xf800) == 0x9800;
    return {load ? 3 : 2, 2, false};
}

struct Block {
    long size = 0;
    long beyond = 0;        // instructions an ARMv4T lacks
    long inner = 0;         // half cycles of every instruction but the last
    Cost last{0, 0, false};
    bool last_conditional = false;
    unsigned long fall_through = 0;  // the address after the last instruction
};

struct Segment {
    long instructions = 0, half_cycles = 0;
    long flip_instructions = 0, flip_half_cycles = 0;
    long beyond_program = 0, beyond_library = 0;  // ARMv5 instructions run
};

struct Thread {
    bool in = false, in_flip = false;
    Segment seg;
    const Block* pending = nullptr;  // the last block run, until the next shows where it went
    bool pending_flip = false;
    std::string symbol;  // the main program's last symbol run
};

// The cost of a block run, once the block after it is known (next_pc; 0
// when unknown, which charges a conditional last instruction as taken).
long block_half_cycles(const Block& b, unsigned long next_pc)
{
    long c = b.inner;
    if (b.size == 0)
        return 0;
    if (b.last.branches && b.last_conditional && next_pc != 0 && next_pc == b.fall_through)
        c += b.last.skipped;
    else
        c += b.last.ran;
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool by_symbol = argc > 1 && strcmp(argv[1], "-s") == 0;
    std::unordered_map<std::string, long> per_symbol;
    static char line[4096];
    std::unordered_map<unsigned long, Block> blocks;  // by guest address
    std::unordered_map<long, Thread> threads;
    std::vector<Segment> segments;
    bool listing = false;
    Block* block = nullptr;
    unsigned long last_at = 0;
    uint32_t last_word = 0;
    int last_width = 4;
    auto close_listing = [&]() {
        if (!block || block->size == 0)
            return;
        // The last instruction listed is charged when its block runs.
        const Cost c = last_width == 2 ? thumb_cost(last_word) : arm_cost(last_word);
        block->inner -= c.ran;
        block->last = c;
        block->last_conditional = last_width == 2 ? (last_word & 0xf000) == 0xd000
                                                  : (last_word >> 28) < 14;
        block->fall_through = last_at + (unsigned long)last_width;
    };
    auto settle = [&](Thread& t, unsigned long next_pc) {
        if (!t.pending)
            return;
        const long c = block_half_cycles(*t.pending, next_pc);
        t.seg.half_cycles += c;
        if (t.pending_flip)
            t.seg.flip_half_cycles += c;
        t.pending = nullptr;
    };
    // Read to the end: the emulator writes the log into a pipe and must
    // not be stopped by a closed one.
    while (fgets(line, sizeof line, stdin)) {
        if (strncmp(line, "IN:", 3) == 0) {
            close_listing();
            listing = true;
            block = nullptr;
            continue;
        }
        if (listing) {
            // "0x0001043c:  e92d4800  push {fp, lr}" until a blank line.
            if (strncmp(line, "0x", 2) != 0) {
                close_listing();
                listing = false;
                block = nullptr;
            } else {
                char* end = nullptr;
                const unsigned long at = strtoul(line, &end, 16);
                if (*end == ':')
                    end++;
                while (*end == ' ')
                    end++;
                char* word_end = nullptr;
                const uint32_t word = (uint32_t)strtoul(end, &word_end, 16);
                const int width = (word_end - end) <= 4 ? 2 : 4;
                if (!block) {
                    block = &blocks[at];
                    *block = Block{};
                }
                block->size++;
                if (width == 4 && beyond_v4t(word))
                    block->beyond++;
                else if (width == 2 && ((word & 0xff87) == 0x4780 || (word & 0xf800) == 0xe800))
                    block->beyond++;  // Thumb BLX
                const Cost c = width == 2 ? thumb_cost(word) : arm_cost(word);
                block->inner += c.ran;
                last_at = at;
                last_word = word;
                last_width = width;
                continue;
            }
        }
        if (strncmp(line, "Trace ", 6) != 0)
            continue;
        // "Trace 0: 0x7f.. [cs_base/pc/flags/cflags] symbol"; the number
        // is the thread's.
        const long id = strtol(line + 6, nullptr, 10);
        const char* open = strchr(line, '[');
        const char* close = strrchr(line, ']');
        if (!open || !close)
            continue;
        const char* slash = strchr(open, '/');
        if (!slash)
            continue;
        const unsigned long pc = strtoul(slash + 1, nullptr, 16);
        const char* sym = close + 1;
        while (*sym == ' ')
            sym++;
        const size_t len = strcspn(sym, "\r\n");
        auto is = [&](const char* name) { return len == strlen(name) && !strncmp(sym, name, len); };
        Thread& t = threads[id];
        settle(t, pc);
        if (is("tumbix_cost_begin")) {
            t = Thread{};
            t.in = true;
            continue;
        }
        if (is("tumbix_cost_end")) {
            if (t.in)
                segments.push_back(t.seg);
            t = Thread{};
            continue;
        }
        if (!t.in)
            continue;
        auto found = blocks.find(pc);
        if (found == blocks.end()) {
            fprintf(stderr, "count-trace: block at %#lx ran but was never listed\n", pc);
            return 1;
        }
        const Block& b = found->second;
        t.seg.instructions += b.size;
        (len > 0 ? t.seg.beyond_program : t.seg.beyond_library) += b.beyond;
        if (len > 0)
            t.symbol.assign(sym, len);
        if (by_symbol)
            per_symbol[len ? t.symbol : "(library, from " + t.symbol + ")"] += b.size;
        if (is("_Z11flip_screenv"))
            t.in_flip = true;
        else if (len > 0)
            t.in_flip = false;
        if (t.in_flip)
            t.seg.flip_instructions += b.size;
        t.pending = &b;
        t.pending_flip = t.in_flip;
    }
    if (segments.empty()) {
        fprintf(stderr, "count-trace: no tumbix_cost_begin ... tumbix_cost_end in the log\n");
        return 1;
    }
    for (const Segment& s : segments)
        printf("%ld %ld %ld %ld %ld %ld\n", s.instructions, (s.half_cycles + 1) / 2,
               s.flip_instructions, (s.flip_half_cycles + 1) / 2, s.beyond_program, s.beyond_library);
    if (by_symbol) {
        std::vector<std::pair<long, std::string>> top;
        for (const auto& s : per_symbol)
            top.push_back({s.second, s.first});
        std::sort(top.rbegin(), top.rend());
        for (size_t k = 0; k < top.size() && k < 25; k++)
            fprintf(stderr, "%10ld %s\n", top[k].first, top[k].second.c_str());
    }
    return 0;
}
