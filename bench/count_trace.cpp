// count_trace.cpp -- counts the guest instructions of a qemu log made with
// qemu-arm -d in_asm,exec,nochain: every translated block is listed once
// ("IN:" and one line per instruction), and every execution of a block
// logs one "Trace" line with its address and the symbol of the main
// program it lies in (nothing in a library). A block runs whole, so the
// instructions executed are the sum of the sizes of the blocks executed.
// Counted: from the block after tumbix_cost_begin up to tumbix_cost_end,
// in the thread that ran them;
// the blocks from the entry to flip_screen until the main program runs
// anything else are the page flip, counted apart.
//
//   count-trace < LOG      prints "<instructions> <of them in the flip>"
//   count-trace -s < LOG   then the busiest symbols, one a line
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

int main(int argc, char** argv)
{
    const bool by_symbol = argc > 1 && strcmp(argv[1], "-s") == 0;
    std::unordered_map<std::string, long> per_symbol;
    static char line[4096];
    std::unordered_map<unsigned long, long> block_size;  // by guest address
    long total = 0, flip = 0;
    bool in = false, in_flip = false, done = false, listing = false;
    unsigned long block = 0;
    long counted_thread = -1;
    // Read to the end: the emulator writes the log into a pipe and must
    // not be stopped by a closed one.
    while (fgets(line, sizeof line, stdin)) {
        if (done)
            continue;
        if (strncmp(line, "IN:", 3) == 0) {
            listing = true;
            block = ~0ul;
            continue;
        }
        if (listing) {
            // "0x0001043c:  e92d4800  push {fp, lr}" until a blank line.
            if (strncmp(line, "0x", 2) != 0) {
                listing = false;
            } else {
                unsigned long at = strtoul(line, nullptr, 16);
                if (block == ~0ul) {
                    block = at;
                    block_size[block] = 0;
                }
                block_size[block]++;
                continue;
            }
        }
        if (strncmp(line, "Trace ", 6) != 0)
            continue;
        // "Trace 0: 0x7f.. [cs_base/pc/flags/cflags] symbol"; the number
        // is the thread's. Only the thread that ran the marker counts: the
        // audio thread and the like run beside it.
        const long thread = strtol(line + 6, nullptr, 10);
        const char* open = strchr(line, '[');
        const char* close = strrchr(line, ']');
        if (!open || !close)
            continue;
        const char* slash = strchr(open, '/');
        if (!slash)
            continue;
        unsigned long pc = strtoul(slash + 1, nullptr, 16);
        const char* sym = close + 1;
        while (*sym == ' ')
            sym++;
        size_t len = strcspn(sym, "\r\n");
        auto is = [&](const char* name) { return len == strlen(name) && !strncmp(sym, name, len); };
        if (is("tumbix_cost_begin")) {
            in = true;
            counted_thread = thread;
            continue;
        }
        if (in && thread != counted_thread)
            continue;
        if (is("tumbix_cost_end")) {
            done = in;
            in = false;
            continue;
        }
        if (!in)
            continue;
        auto size = block_size.find(pc);
        if (size == block_size.end()) {
            fprintf(stderr, "count-trace: block at %#lx ran but was never listed\n", pc);
            return 1;
        }
        total += size->second;
        if (by_symbol)
            per_symbol[len ? std::string(sym, len) : "(library)"] += size->second;
        if (is("_Z11flip_screenv"))
            in_flip = true;
        else if (len > 0)
            in_flip = false;
        if (in_flip)
            flip += size->second;
    }
    if (!done) {
        fprintf(stderr, "count-trace: no tumbix_cost_begin ... tumbix_cost_end in the log\n");
        return 1;
    }
    printf("%ld %ld\n", total, flip);
    std::vector<std::pair<long, std::string>> top;
    for (const auto& s : per_symbol)
        top.push_back({s.second, s.first});
    std::sort(top.rbegin(), top.rend());
    for (size_t k = 0; k < top.size() && k < 25; k++)
        printf("%10ld %s\n", top[k].first, top[k].second.c_str());
    return 0;
}
