// test_count_trace.cpp -- the handheld counter on small made-up qemu logs:
// instructions by block, the cycle model by encoding, taken and untaken
// branches, segments per thread, and the flip counted apart.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/child_process.h"

namespace {

// The counter's output for a log.
std::string count(const std::string& log)
{
    char path[] = "/tmp/tumbix-trace-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return "mkstemp failed";
    FILE* f = fdopen(fd, "w");
    fputs(log.c_str(), f);
    fclose(f);
    const std::string command = child_command(own_program("count-trace")) + " < " + path;
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[256];
    while (p && fgets(buf, sizeof buf, p))
        out += buf;
    if (p)
        pclose(p);
    remove(path);
    return out;
}

std::string trace(int thread, const char* pc, const char* symbol)
{
    return "Trace " + std::to_string(thread) + ": 0x7f0000000000 [00000000/" + pc +
           "/00000000/00000000] " + symbol + "\n";
}

// Block A: push of two registers (2 cycles), a load (1.5), a multiply (3),
// a move shifted by a register (2), then beq (3 taken, 1 not): 9.5 or 11.5.
// Block B, A's fall-through: pop {r4, pc}, two registers and the pc, 4.
// Block C, beq's target: bx lr, 3.
const char* const blocks =
    "----------------\n"
    "IN: main\n"
    "0x00010000:  e92d4010  push     {r4, lr}\n"
    "0x00010004:  e5901000  ldr      r1, [r0]\n"
    "0x00010008:  e0010293  mul      r1, r3, r2\n"
    "0x0001000c:  e1a01211  lsl      r1, r1, r2\n"
    "0x00010010:  0a000002  beq      #0x10020\n"
    "\n"
    "----------------\n"
    "IN: main\n"
    "0x00010014:  e8bd8010  pop      {r4, pc}\n"
    "\n"
    "----------------\n"
    "IN: \n"
    "0x00010020:  e12fff1e  bx       lr\n"
    "\n"
    "----------------\n"
    "IN: _Z11flip_screenv\n"
    "0x00010100:  e3a00000  mov      r0, #0\n"
    "0x00010104:  e12fff1e  bx       lr\n"
    "\n";

TEST(CountTrace, InstructionsAndCyclesOfEachSegment)
{
    std::string log = blocks;
    log += trace(0, "00011000", "tumbix_cost_begin");
    log += trace(0, "00010000", "main");       // A, then falls through: 9.5
    log += trace(1, "00010000", "main");       // another thread: not counted
    log += trace(0, "00010014", "main");       // B: 4
    log += trace(0, "00010000", "main");       // A, then its branch taken: 11.5
    log += trace(0, "00010020", "");           // C, a library's: 3
    log += trace(0, "00010100", "_Z11flip_screenv");  // the flip: 1 + 3
    log += trace(0, "00011004", "tumbix_cost_end");
    // A second segment, in thread 1: A whose branch the end marker follows.
    log += trace(1, "00011000", "tumbix_cost_begin");
    log += trace(1, "00010000", "main");
    log += trace(1, "00011004", "tumbix_cost_end");
    EXPECT_EQ(count(log), "14 32 2 4 0 0\n"
                          "5 12 0 0 0 0\n");
}

// The handheld's core is an ARMv4T: what it lacks is counted as it runs,
// in the main program and in libraries apart; its neighbours are not.
TEST(CountTrace, InstructionsAnARMv4TLacksAreCountedWhereTheyRun)
{
    std::string log =
        "----------------\n"
        "IN: main\n"
        "0x00020000:  e16f1f12  clz      r1, r2\n"
        "0x00020004:  e1c020d0  ldrd     r2, r3, [r0]\n"
        "0x00020008:  e1c020b0  strh     r2, [r0]\n"
        "0x0002000c:  e0810392  umull    r0, r1, r2, r3\n"
        "0x00020010:  e1610382  smulbb   r1, r2, r3\n"
        "0x00020014:  e12fff33  blx      r3\n"
        "\n"
        "----------------\n"
        "IN: \n"
        "0x00030000:  f5d0f000  pld      [r0]\n"
        "0x00030004:  e1c020f0  strd     r2, r3, [r0]\n"
        "0x00030008:  e1500001  cmp      r0, r1\n"
        "0x0003000c:  e12fff1e  bx       lr\n"
        "\n";
    log += trace(0, "00011000", "tumbix_cost_begin");
    log += trace(0, "00020000", "main");
    log += trace(0, "00030000", "");
    log += trace(0, "00020000", "main");
    log += trace(0, "00011004", "tumbix_cost_end");
    const std::string out = count(log);
    ASSERT_EQ(out.substr(0, 3), "16 ");
    EXPECT_EQ(out.substr(out.rfind(' ', out.size() - 4)), " 8 2\n");
}

TEST(CountTrace, ALogWithoutMarkersIsAnError)
{
    std::string log = blocks;
    log += trace(0, "00010000", "main");
    EXPECT_EQ(count(log), "");
}

}  // namespace
