# web.mk -- the browser build's make rules, run by tools/web_build.sh:
# the game's own sources (the same files as the desktop game), the
# simulator, the SDL 1.2 layer on SDL2 in platform/web/ and the browser
# program in web/, compiled with emscripten and linked with Debian's SDL2
# built for WebAssembly (tools/web_sdl2.sh).
#   make -f web/web.mk OUT=build-web SDL2=build-web-sdl2/install
OUT ?= build-web
SDL2 ?= build-web-sdl2/install
CXX := em++
OPT ?= -O2

GAME_DIRS := world platform sound sdl render text frontend session shell sim platform/web web
# The sound effects are made in the tab at load by the desktop's own
# generator (the same samples, byte for byte), not downloaded: 270 KB less.
SOURCES := $(foreach d,$(GAME_DIRS),$(wildcard $(d)/*.cpp)) tools/make_sounds.cpp
OBJECTS := $(patsubst %.cpp,$(OUT)/obj/%.o,$(SOURCES))
DATA := $(wildcard data/font/*.bmp) data/tumbix-default.keys

CXXFLAGS := -std=c++17 $(OPT) -Wall -Wextra -I. -Iplatform/web/sdl12 -I$(SDL2)/include
# The desktop's list of code that never runs in a tick's drawing or motion,
# built for size here too.
COLD := $(shell grep -v '^\#' cmake/cold_sources.txt)
$(patsubst %.cpp,$(OUT)/obj/%.o,$(COLD)): CXXFLAGS += -Os
# The keyboard takes SDL2's table of Linux key codes from SDL2's source.
$(OUT)/obj/platform/web/keyboard.o: CXXFLAGS += -I$(SDL2)/../SDL2-2.26.5/src
# The desktop game's main and the simulator's command line become
# functions the browser program calls.
$(OUT)/obj/shell/main.o: CXXFLAGS += -Dmain=tumbix_game_main
$(OUT)/obj/sim/main.o: CXXFLAGS += -Dmain=tumbix_sim_cli_main
$(OUT)/obj/tools/make_sounds.o: CXXFLAGS += -Dmain=tumbix_make_sounds_main

# ASYNCIFY lets the game's blocking loops (pause, crawls, fades) sleep by
# returning to the browser. SDL2 and the C library's printf never call
# back into the game while it sleeps (the audio callback comes from the
# browser, not from inside SDL), so they are left out of the
# instrumentation: the wasm is 170 KB smaller and their blits and mixing
# run at full speed. dynCall is what Debian's SDL2 needs from emscripten
# 3.1.6's JavaScript library.
ASYNCIFY_REMOVE := ['*SDL*','Blit*','Emscripten_*','DUMMY*','*printf*','fmt_*','pop_arg']
# EXIT_RUNTIME: "QUIT" and a replay's end run the program's exit handlers
# (the simulator's report, the demo's last step) as on the desktop.
LDFLAGS := $(OPT) -sASYNCIFY -sEXIT_RUNTIME=1 -sASYNCIFY_REMOVE="$(ASYNCIFY_REMOVE)" \
  -sASYNCIFY_IMPORTS="['web_wait_for_input']" -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web \
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE="['\$$dynCall']" \
  -sEXPORTED_RUNTIME_METHODS="['FS']" -lidbfs.js -lwebsocket.js \
  --pre-js web/pre.js \
  --preload-file data/font@/data/font \
  --preload-file data/tumbix-default.keys@/data/tumbix-default.keys

all: $(OUT)/tumbix.js $(OUT)/index.html $(OUT)/manifest.webmanifest

$(OUT)/obj/%.o: %.cpp cmake/cold_sources.txt
	@mkdir -p $(dir $@)
	$(CXX) $(CXXFLAGS) -MMD -MP -c $< -o $@

$(OUT)/tumbix.js: $(OBJECTS) $(SDL2)/lib/libSDL2.a web/pre.js web/web.mk $(DATA)
	$(CXX) $(OBJECTS) $(SDL2)/lib/libSDL2.a $(LDFLAGS) -o $@

$(OUT)/index.html: web/index.html
	cp $< $@

$(OUT)/manifest.webmanifest: web/manifest.webmanifest
	cp $< $@

-include $(OBJECTS:.o=.d)
