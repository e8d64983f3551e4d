// main.cpp -- tumbix-sim: runs the game headless in virtual time from a
// seed and a button stream, checks the world after every tick and prints
// digests of it, so that a run can be replayed and compared.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim.h"
#include "../platform/net_find.h"
#include "../session/net_packet.h"
#include "../platform/buttons.h"
#include "../platform/data_file.h"
#include "../platform/fatal.h"
#include "../platform/std_streams.h"
#include "../world/world.h"

// Turns the command line into a SimOptions, prepares the process and hands both to sim_main, whose
// result is the exit status. Options are read once from left to right, so of two that set the same
// field the later one counts; number() checks the ranges and bad() words the refusal. After the
// loop the user's files are read, opened or given absolute names, because the run then leaves the
// starting directory. Last, standard output is split in two: a duplicate carries the report while
// descriptor 1 takes the game's own messages. The flag below is global because report_fatal, a
// hook given only the message, has to read it.
static int verbose = 0;

// The game prints its fatal line on standard output, which goes nowhere
// here without --verbose: repeat it where the user looks.
static void report_fatal(const char* message)
{
    // With --verbose, descriptor 1 is already a copy of standard error, so the game's own line
    // shows there and a second one would only repeat it.
    if (!verbose)
        fprintf(stderr, "tumbix-sim: %s\n", message);
}

// The help names the highest button the script reader takes.
static_assert(ALL_BUTTONS - 1 == 815, "the usage below names 815 as the highest button");
// The ranges and defaults in this text are written by hand, apart from the checks in main: a
// changed limit has to be changed here, in the number() call and in the message beside it. Only
// the highest button is guarded, by the assertion above.
static const char usage[] =
    "usage: tumbix-sim [options]\n"
    "\n"
    "Runs Tumbix headless (dummy video and audio, virtual time, no sleeping)\n"
    "and prints a digest of the world: a line every K ticks, one at the end,\n"
    "and last the line \"digest <hex>\" (the world digest at the end). The\n"
    "world's invariants are checked\n"
    "after every tick; a broken one ends the run with status 2.\n"
    "\n"
    "  --seed N          seed of the game's world_rand() and of the random buttons (1)\n"
    "  --ticks N         main-loop ticks to run (1000)\n"
    "  --script FILE     buttons from FILE instead of the seeded random stream\n"
    "  --keys FILE       play with FILE as the key file (tumbix.keys)\n"
    "  --mode coop|dm    start a game at once in this mode instead of the menu\n"
    "  --players N       ... with 1 to 5 players (1)\n"
    "  --difficulty N    ... at difficulty 0 NIGHTMARE .. 4 VERY EASY (2)\n"
    "  --level N         ... at level 0 to 99 (0)\n"
    "  --digest-every K  a digest line every K ticks (0: only at the end)\n"
    "  --draw-every N    draw one tick in N; the others run late, undrawn (1;\n"
    "                    0: none). Drawing ends particles that leave the\n"
    "                    screen, so the world digest depends on it; the table\n"
    "                    digest (objects and state only) does not.\n"
    "  --intro           play the intro instead of skipping it\n"
    "  --real-time       run on the real clock at the game's pace and end with\n"
    "                    a \"pace\" line: ticks per second and late ticks\n"
    "  --record FILE     write the buttons of the run to FILE as a script\n"
    "  --demo FILE       replay a demo file (tumbix --record) to its end\n"
    "  --record-demo FILE  record the run (a network game: the merged buttons)\n"
    "                    as a demo file\n"
    "\n"
    "Network games (every machine runs the same game in lockstep):\n"
    "  --host PORT       host a network game on UDP PORT (0: any free one, said\n"
    "                    in a line \"net host: port N\")\n"
    "  --web DIR         ... and serve the browser build in DIR on TCP, same port\n"
    "                    number, for browsers to join (\"net web: ...\" says whether)\n"
    "  --machines N      ... and start it once N machines (2 to 5) are in\n"
    "  --join HOST[:PORT]  join a network game (port 25725)\n"
    "  --local-players N this machine's players (1)\n"
    "  --name NAME       this machine's name in the lobby (the host name)\n"
    "  --net-delay N     input delay in steps (default: from the round trip);\n"
    "                    play is then lockstep too\n"
    "  --lockstep        host: no rollback in play, whatever the round trip\n"
    "  --confirmed-every N  print every Nth confirmed tick of play and its digest\n"
    "                    (on rollback, or replaying a demo)\n"
    "  --loss P          lose P% of this guest's datagrams (both ways)\n"
    "  --latency MIN:MAX hold each of them back MIN to MAX ms (reorders)\n"
    "  --net-timeout MS  a silent link is dead after MS ms (2000)\n"
    "  --claim-version V pretend to be version V at the handshake (tests)\n"
    "  --desync-at STEP  corrupt this machine's own buttons at STEP (tests)\n"
    "  --frame FILE      write the last picture to FILE as a PPM image\n"
    "  --verbose         let the game's own messages through to stderr\n"
    "  --help            this text\n"
    "\n"
    "Any of --mode, --players, --difficulty or --level starts the game directly;\n"
    "without them the run starts in the main menu.\n"
    "\n"
    "Script: one line per group of steps, \"<count> [button ...]\" with a count\n"
    "of 1 to 1000000000 and buttons 0 to 815 (\"-\" or nothing: none), '#' to\n"
    "the end of a line is a comment. Lines of at most 1023 bytes of text.\n"
    "Every poll of the pad takes one step: one per tick in the main loop, one\n"
    "per frame in a crawl, one per pass of the pause and back-button waits.\n"
    "After the last step every button is up. Random buttons never quit.\n"
    "\n"
    "Exit status:\n"
    "  0    done (or \"QUIT\" chosen)\n"
    "  1    bad options or script\n"
    "  2    an invariant broken\n"
    "  3    stuck in a blocking screen\n"
    "  4    no scratch directory (or the key file cannot be written into it),\n"
    "       or standard output cannot be duplicated\n"
    "  5    the report (standard output), the --record, --record-demo or\n"
    "       --frame file could not be written (a full disk, a directory, a FIFO\n"
    "       or a device named)\n"
    "  6    the demo or the network game could not start (refused, unreachable,\n"
    "       a damaged demo); the reason is printed on standard error\n"
    "  130  stopped by SIGINT, 143 stopped by SIGTERM (128 + the signal)\n"
    "  255  the game could not start (a data file missing or broken, no\n"
    "       video); its error line is printed on standard error\n";

// Returns 1, the status for bad options, so that main can write "return bad(...)". A level of 100
// prints "tumbix-sim: --level runs from 0 to 99, not: 100"; a null value leaves out the colon and
// what follows it.
static int bad(const char* message, const char* value)
{
    fprintf(stderr, "tumbix-sim: %s%s%s\n", message, value ? ": " : "", value ? value : "");
    fprintf(stderr, "Try 'tumbix-sim --help'.\n");
    return 1;
}

// Takes the whole text as one decimal number from min to max, both included. Returns 1 and sets
// *out, or returns 0 and leaves *out as it was.
static int number(const char* text, long min, long max, long* out)
{
    // An empty text has to be refused by hand: strtol gives 0 for it with end at the terminator,
    // which would pass as a real 0 wherever min allows one.
    if (!text || !*text)
        return 0;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old error left here would refuse a
    // good number.
    errno = 0;
    long v = strtol(text, &end, 10);
    // "12x" leaves end at the x and is refused. A number too big for a long comes back as LONG_MAX
    // with errno set; for --ticks, whose max is LONG_MAX, the errno test is the only one that
    // catches it.
    if (*end != '\0' || errno != 0 || v < min || v > max)
        return 0;
    *out = v;
    return 1;
}

// Runs from wherever it is started: the data lies beside the executable.
static void find_data()
{
    // One font file stands for all the data: if it can be read from the working directory, the run
    // stays there, even when the executable has data beside it too.
    if (access("font/font_blackonwhite.bmp", R_OK) == 0)
        return;
    char exe[PATH_MAX];
    // Neither failure here ends the run: it goes on from the directory it is in, and missing data
    // is left for start-up to report.
    if (!own_directory(exe, sizeof exe))
        return;
    if (chdir(exe) != 0)
        fprintf(stderr, "tumbix-sim: cannot enter %s: %s\n", exe, strerror(errno));
}

int main(int argc, char** argv)
{
    open_standard_streams();
    SimOptions opt;
    const char* record = nullptr;
    const char* keys_path = nullptr;
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        char name[64];
        const char* value = nullptr;
        const char* eq = strchr(arg, '=');
        // Splits "--name=value" at the first '=', so the value may hold further ones: "--seed=7"
        // has the '=' at offset 6, giving the name "--seed" and the value "7". The length test
        // leaves room for the terminator in name.
        if (strncmp(arg, "--", 2) == 0 && eq && eq - arg < (long)sizeof name) {
            memcpy(name, arg, (size_t)(eq - arg));
            name[eq - arg] = '\0';
            value = eq + 1;
        } else {
            // A longer argument is cut to 63 characters, still longer than any option known here,
            // so the cut cannot turn it into a valid name.
            snprintf(name, sizeof name, "%s", arg);
        }

        if (strcmp(name, "--help") == 0 || strcmp(name, "-h") == 0) {
            fputs(usage, stdout);
            // The text may still sit in the stream's buffer, so a full disk shows only at the
            // flush; without it the help could be lost with status 0.
            if (fflush(stdout) != 0 || ferror(stdout)) {
                fprintf(stderr, "tumbix-sim: cannot write the help: %s\n", strerror(errno));
                return SIM_STATUS_WRITE;
            }
            return 0;
        }
        // The options without a value come before the lookup below and each ends with continue, so
        // they never take the next argument as theirs.
        if (strcmp(name, "--intro") == 0) {
            opt.run_intro = 1;
            continue;
        }
        if (strcmp(name, "--real-time") == 0) {
            opt.real_time = 1;
            continue;
        }
        if (strcmp(name, "--lockstep") == 0) {
            opt.net_options.rollback = 0;
            continue;
        }
        if (strcmp(name, "--verbose") == 0) {
            verbose = 1;
            continue;
        }

        // Every option that takes a value is named here and also has a branch below. A new one
        // needs both: without its name here it is refused as unknown, and without a branch its
        // value would be taken and silently dropped.
        static const char* const valued[] = {"--seed", "--ticks", "--script", "--mode",
                                             "--players", "--difficulty", "--level",
                                             "--digest-every", "--draw-every", "--record",
                                             "--keys", "--demo", "--record-demo", "--host",
                                             "--machines", "--join", "--local-players",
                                             "--net-delay", "--loss", "--latency",
                                             "--net-timeout", "--claim-version", "--desync-at", "--name",
                                             "--frame", "--confirmed-every", "--web"};
        int known = 0;
        for (const char* v : valued)
            if (strcmp(name, v) == 0)
                known = 1;
        if (!known)
            return bad("unknown option", arg);
        // With no '=' the value is the next argument, whatever it looks like: "--seed --ticks"
        // offers "--ticks" as the seed, which is then refused. Stepping i keeps the loop from
        // reading the value as an option. "--seed=" gives an empty value, not a null one, and goes
        // on to the option's own check.
        if (!value) {
            if (i + 1 >= argc)
                return bad("missing value for", name);
            value = argv[++i];
        }

        long v = 0;
        if (strcmp(name, "--seed") == 0) {
            char* end = nullptr;
            errno = 0;
            // number() stops at the range of a signed long, so the seed is read on its own.
            // strtoull accepts a minus sign and wraps around, "-1" becoming 18446744073709551615,
            // hence the test for '-'.
            unsigned long long s = strtoull(value, &end, 10);
            if (!*value || *end != '\0' || errno != 0 || value[0] == '-')
                return bad("--seed wants a whole number 0 or more, not", value);
            opt.seed = s;
        } else if (strcmp(name, "--ticks") == 0) {
            if (!number(value, 0, LONG_MAX, &v))
                return bad("--ticks wants a whole number 0 or more, not", value);
            opt.ticks = v;
        } else if (strcmp(name, "--record") == 0) {
            // Only noted here: the file is opened once the options, the script and the key file
            // have passed, so a mistake in them does not empty an existing record.
            record = value;
        } else if (strcmp(name, "--web") == 0) {
            // Named from here: the run moves into a scratch directory.
            static char web_dir[PATH_MAX];
            // realpath also fails for a name that does not exist, so a mistyped directory ends the
            // run here.
            if (!realpath(value, web_dir))
                return bad("--web wants the browser build's directory, not", value);
            net_set_web_dir(web_dir);
        } else if (strcmp(name, "--frame") == 0) {
            opt.frame_path = value;
        } else if (strcmp(name, "--script") == 0) {
            opt.script = value;
        } else if (strcmp(name, "--keys") == 0) {
            keys_path = value;
        } else if (strcmp(name, "--mode") == 0) {
            if (strcmp(value, "coop") == 0)
                opt.mode = MODE_COOPERATIVE;
            else if (strcmp(value, "dm") == 0)
                opt.mode = MODE_DEATH_MATCH;
            else
                return bad("--mode is coop or dm, not", value);
            // Any one of the four game options makes sim_main start a game with all four values;
            // those not given keep their defaults from SimOptions.
            opt.direct = 1;
        } else if (strcmp(name, "--players") == 0) {
            if (!number(value, 1, MAX_PLAYERS, &v))
                return bad("--players runs from 1 to 5, not", value);
            opt.players = (int)v;
            opt.direct = 1;
        } else if (strcmp(name, "--difficulty") == 0) {
            if (!number(value, 0, 4, &v))
                return bad("--difficulty runs from 0 (NIGHTMARE) to 4 (VERY EASY), not", value);
            opt.difficulty = (int)v;
            opt.direct = 1;
        } else if (strcmp(name, "--level") == 0) {
            if (!number(value, 0, 99, &v))
                return bad("--level runs from 0 to 99, not", value);
            opt.level = (int)v;
            opt.direct = 1;
        } else if (strcmp(name, "--digest-every") == 0) {
            if (!number(value, 0, LONG_MAX, &v))
                return bad("--digest-every wants a whole number 0 or more, not", value);
            // With 100, a run of 250 ticks reports after ticks 100, 200 and 250; a run of 200 does
            // not report its last tick twice. 0 leaves only the report at the end.
            opt.digest_every = v;
        } else if (strcmp(name, "--demo") == 0) {
            opt.demo = value;
            // A replay lasts as long as the demo, so the tick limit is lifted. This replaces a
            // --ticks given earlier; one given after --demo sets a limit again.
            opt.ticks = LONG_MAX;
        } else if (strcmp(name, "--record-demo") == 0) {
            opt.record_demo = value;
        } else if (strcmp(name, "--host") == 0) {
            if (!number(value, 0, 65535, &v))
                return bad("--host wants a port 0 to 65535, not", value);
            opt.net = 1;
            opt.net_options.host = 1;
            opt.net_options.port = (int)v;
            opt.net_options.seed = (uint32_t)opt.seed;
        } else if (strcmp(name, "--machines") == 0) {
            if (!number(value, 2, 5, &v))
                return bad("--machines runs from 2 to 5, not", value);
            opt.net_options.expect_machines = (int)v;
        } else if (strcmp(name, "--join") == 0) {
            // Static, since opt keeps a pointer to it long after this block has ended.
            static char host_name[256];
            // The default goes in before the split, as HOST alone names no port.
            opt.net_options.port = NET_DEFAULT_PORT;
            if (!net_split_address(value, host_name, sizeof host_name, &opt.net_options.port))
                return bad("--join wants HOST or HOST:PORT, not", value);
            opt.net = 1;
            opt.net_options.host = 0;
            opt.net_options.address = host_name;
        } else if (strcmp(name, "--local-players") == 0) {
            if (!number(value, 1, MAX_PLAYERS, &v))
                return bad("--local-players runs from 1 to 5, not", value);
            opt.net_options.local_players = (int)v;
        } else if (strcmp(name, "--confirmed-every") == 0) {
            if (!number(value, 1, 1000000, &v))
                return bad("--confirmed-every runs from 1 to 1000000, not", value);
            // The ticks count from 0 and report_confirmed tests tick + 1, so 50 prints ticks 49,
            // 99, 149 and so on.
            opt.confirmed_every = v;
        } else if (strcmp(name, "--net-delay") == 0) {
            // The message spells the upper limit out as 8, so it has to follow any change of
            // NET_MAX_DELAY.
            if (!number(value, 1, NET_MAX_DELAY, &v))
                return bad("--net-delay runs from 1 to 8, not", value);
            opt.net_options.force_delay = (int)v;
        } else if (strcmp(name, "--loss") == 0) {
            if (!number(value, 0, 90, &v))
                return bad("--loss runs from 0 to 90, not", value);
            opt.net_options.trouble.loss_percent = (int)v;
        } else if (strcmp(name, "--latency") == 0) {
            long lo = 0, hi = 0;
            char a[32], b[32];
            // The digit sets keep signs and blanks out, and 31 digits with the terminator fill
            // each buffer exactly. The order of the tests counts: MIN is stored in lo first and
            // then serves as the lower limit of MAX, so "50:20" is refused.
            if (sscanf(value, "%31[0-9]:%31[0-9]", a, b) != 2 || !number(a, 0, 2000, &lo) ||
                !number(b, lo, 2000, &hi))
                return bad("--latency wants MIN:MAX milliseconds, not", value);
            opt.net_options.trouble.delay_min_ms = (int)lo;
            opt.net_options.trouble.delay_max_ms = (int)hi;
        } else if (strcmp(name, "--net-timeout") == 0) {
            if (!number(value, 200, 60000, &v))
                return bad("--net-timeout runs from 200 to 60000 ms, not", value);
            opt.net_options.timeout_ms = (int)v;
        } else if (strcmp(name, "--name") == 0) {
            size_t n = strlen(value);
            // strspn counts the allowed characters at the start, which equals the length only if
            // all of them are allowed: "ab c" gives 2 of 4 and is refused. NET_NAME_TEXT includes
            // the terminator, so a name has to be shorter than it.
            if (n < 1 || n >= NET_NAME_TEXT || strspn(value, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") != n)
                return bad("--name is 1 to 15 letters, digits, '-', '_' or '.', not", value);
            opt.net_options.name = value;
        } else if (strcmp(name, "--claim-version") == 0) {
            opt.net_knobs.claim_version = value;
        } else if (strcmp(name, "--desync-at") == 0) {
            if (!number(value, 0, LONG_MAX, &v))
                return bad("--desync-at wants a step number, not", value);
            opt.net_knobs.desync_at_step = v;
        } else if (strcmp(name, "--draw-every") == 0) {
            if (!number(value, 0, INT_MAX, &v))
                return bad("--draw-every wants a whole number 0 or more, not", value);
            // sim_run draws when the count of finished ticks divides by this: 3 draws the first,
            // fourth and seventh tick. It tests for 0 before dividing.
            opt.draw_every = (int)v;
        }
    }

    // Loaded while relative names still count from the user's directory; sim_up later only
    // switches the button stream over to it.
    if (opt.script) {
        char error[512];
        if (!sim_load_script(opt.script, error, sizeof error)) {
            fprintf(stderr, "tumbix-sim: %s\n", error);
            return 1;
        }
    }

    if (keys_path) {
        // Read now: the run itself happens in a scratch directory. As long
        // a file as the game takes; what is in it is the game's to judge.
        static char keys_text[SIM_MAX_KEY_FILE_BYTES + 2];
        FILE* f = fopen(keys_path, "rb");
        // Asks for one byte more than the limit, so a file that is too long shows itself without
        // being read to its end. The buffer has room for that byte and the terminator.
        size_t got = f ? fread(keys_text, 1, SIM_MAX_KEY_FILE_BYTES + 1, f) : 0;
        if (!f || ferror(f) || got > (size_t)SIM_MAX_KEY_FILE_BYTES) {
            char why[64];
            // errno explains only a failed fopen. A file that opened and read without error can be
            // here only for its length, which the next step puts into the text.
            snprintf(why, sizeof why, "%s", !f ? strerror(errno) : ferror(f) ? "read error" : "");
            if (f && !ferror(f))
                snprintf(why, sizeof why, "longer than %d bytes", SIM_MAX_KEY_FILE_BYTES);
            fprintf(stderr, "tumbix-sim: cannot read key file %s: %s\n", keys_path, why);
            if (f)
                fclose(f);
            return 1;
        }
        fclose(f);
        // The size travels with the text, as the file may hold zero bytes. The terminator is for
        // sim_up, which falls back on strlen when the size is 0: for an empty file that gives 0
        // again.
        keys_text[got] = '\0';
        opt.keys_text = keys_text;
        opt.keys_size = got;
    }

    // The run itself happens in a scratch directory: name the frame's
    // file from here.
    static char frame_path[PATH_MAX];
    if (opt.frame_path && opt.frame_path[0] != '/') {
        char here[PATH_MAX];
        // snprintf returns the length it needed, so a result as large as the buffer means a cut
        // path. That is refused, since it would name some other file.
        if (!getcwd(here, sizeof here) ||
            snprintf(frame_path, sizeof frame_path, "%s/%s", here, opt.frame_path) >=
                (int)sizeof frame_path)
            return bad("cannot name the frame file", opt.frame_path);
        opt.frame_path = frame_path;
    }

    if (record) {
        FILE* f = fopen(record, "w");
        if (!f) {
            fprintf(stderr, "tumbix-sim: cannot write %s: %s\n", record, strerror(errno));
            return 1;
        }
        fprintf(f, "# buttons recorded by tumbix-sim\n");
        // The name is kept for finish_outputs, which closes the record at the end and names it if
        // a write failed.
        sim_record_path = record;
        sim_record_steps(f);
    }

    // The report owns standard output; the game's own chatter goes to
    // /dev/null (or to stderr with --verbose).
    fflush(stdout);
    // Has to come before the dup2 below: the duplicate goes on pointing at the user's standard
    // output after descriptor 1 is turned elsewhere. From here on the report is written to out,
    // and anything printed to stdout is the game's.
    int report_fd = dup(1);
    FILE* out = report_fd >= 0 ? fdopen(report_fd, "w") : nullptr;
    if (!out) {
        fprintf(stderr, "tumbix-sim: cannot duplicate standard output: %s\n", strerror(errno));
        return 4;
    }
    int quiet = verbose ? dup(2) : open("/dev/null", O_WRONLY);
    // If nothing could be opened, descriptor 1 stays as it is. Otherwise dup2 makes it a second
    // handle on the same target, so the first one can be closed.
    if (quiet >= 0) {
        dup2(quiet, 1);
        close(quiet);
    }

    // The run moves into a scratch directory: demo paths are taken from here.
    static char demo_path[PATH_MAX + 2], record_path[PATH_MAX + 2];
    char cwd[PATH_MAX];
    // Taken before find_data, which may change the directory; a name starting with '/' needs no
    // prefix and is passed on unchanged.
    if (getcwd(cwd, sizeof cwd)) {
        if (opt.demo && opt.demo[0] != '/') {
            snprintf(demo_path, sizeof demo_path, "%s/%s", cwd, opt.demo);
            opt.demo = demo_path;
        }
        if (opt.record_demo && opt.record_demo[0] != '/') {
            snprintf(record_path, sizeof record_path, "%s/%s", cwd, opt.record_demo);
            opt.record_demo = record_path;
        }
    }
    // From here the working directory may be the executable's, so whatever the user named relative
    // to the old one has to be dealt with above. It also has to come before the hash below, which
    // reads the data.
    find_data();
    // Read here, before the run moves into its scratch directory.
    netplay_data_hash();
    // The simulator never looks beyond this machine for games: tests and
    // tools run it, and they send to loopback only.
    net_find_set_destination("127.0.0.1");
    // Set after the loop, so that --seed counts wherever it stands among the options. The session
    // and the simulated network trouble both get the low 32 bits: 4294967297 becomes 1.
    opt.net_options.seed = (uint32_t)opt.seed;
    opt.net_options.trouble.seed = (uint32_t)opt.seed;
    // In place before sim_main, whose start-up is where missing data or video would end the run.
    fatal_set_hook(report_fatal);
    // Until now a stop signal simply ends the process, which leaves nothing behind, as the scratch
    // directory is made only inside sim_main.
    sim_catch_stop_signals();
    // A "QUIT" chosen in the game ends the process inside this call; report_quit, registered there
    // with atexit, then finishes the report.
    return sim_main(opt, out);
}
