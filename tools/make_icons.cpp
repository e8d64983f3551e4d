// make_icons.cpp -- draws the desktop icons from the game's player sprite.
//
//   make-icons OUTDIR
//
// writes OUTDIR/NxN/apps/tumbix.png for each size of the hicolor theme
// that the installed tree carries, each the sprite blown up by whole pixels.
#include <sys/stat.h>

#include <cerrno>

#include <cstdio>
#include <string>
#include <vector>

#include "png_writer.h"
#include "render/framebuffer.h"
#include "render/icon.h"

static const int sizes[] = {16, 32, 48, 64, 128, 256};

static bool make_dirs(const std::string& path)
{
    for (size_t at = 1; at <= path.size(); at++)
        if (at == path.size() || path[at] == '/')
            if (mkdir(path.substr(0, at).c_str(), 0755) != 0 && errno != EEXIST)
                return false;
    return true;
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make-icons OUTDIR\n");
        return 2;
    }
    build_palette(0, 1.0f);
    for (int size : sizes) {
        std::string dir = std::string(argv[1]) + "/" + std::to_string(size) + "x" +
                          std::to_string(size) + "/apps";
        std::vector<unsigned char> rgba((size_t)size * size * 4);
        draw_player_icon(size, rgba.data());
        std::string path = dir + "/tumbix.png";
        if (!make_dirs(dir) || !png::write_rgba(path.c_str(), size, size, rgba.data())) {
            perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
