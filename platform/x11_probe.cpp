// x11_probe.cpp -- the work area and the keyboard layout's key names, asked
// of the X server through libX11 loaded at run time.
#include "x11_probe.h"

#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The few Xlib entry points used, declared here so the build needs no X
// headers (the cross builds have none). Display is opaque; Window, Atom
// and KeySym are XIDs, unsigned long on every Linux ABI.
typedef void Display;
typedef unsigned long XID;
typedef Display* (*OpenDisplayFn)(const char*);
typedef int (*CloseDisplayFn)(Display*);
typedef int (*DefaultScreenFn)(Display*);
typedef int (*DisplaySizeFn)(Display*, int);
typedef XID (*DefaultRootWindowFn)(Display*);
typedef XID (*InternAtomFn)(Display*, const char*, int);
typedef int (*GetWindowPropertyFn)(Display*, XID, XID, long, long, int, XID, XID*, int*, unsigned long*,
                                   unsigned long*, unsigned char**);
typedef int (*FreeFn)(void*);
typedef XID (*KeycodeToKeysymFn)(Display*, unsigned char, int);
typedef char* (*KeysymToStringFn)(XID);

const XID xa_cardinal = 6;  // XA_CARDINAL

struct Xlib {
    void* lib;
    OpenDisplayFn open_display;
    CloseDisplayFn close_display;
    DefaultScreenFn default_screen;
    DisplaySizeFn display_width, display_height;
    DefaultRootWindowFn default_root_window;
    InternAtomFn intern_atom;
    GetWindowPropertyFn get_window_property;
    FreeFn free;
    KeycodeToKeysymFn keycode_to_keysym;
    KeysymToStringFn keysym_to_string;
};

// Loads libX11 once; 0 when it is not there.
int load(Xlib* x)
{
    static Xlib loaded = {};
    static int tried = 0;
    if (!tried) {
        tried = 1;
        void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (lib) {
            loaded.lib = lib;
            loaded.open_display = (OpenDisplayFn)dlsym(lib, "XOpenDisplay");
            loaded.close_display = (CloseDisplayFn)dlsym(lib, "XCloseDisplay");
            loaded.default_screen = (DefaultScreenFn)dlsym(lib, "XDefaultScreen");
            loaded.display_width = (DisplaySizeFn)dlsym(lib, "XDisplayWidth");
            loaded.display_height = (DisplaySizeFn)dlsym(lib, "XDisplayHeight");
            loaded.default_root_window = (DefaultRootWindowFn)dlsym(lib, "XDefaultRootWindow");
            loaded.intern_atom = (InternAtomFn)dlsym(lib, "XInternAtom");
            loaded.get_window_property = (GetWindowPropertyFn)dlsym(lib, "XGetWindowProperty");
            loaded.free = (FreeFn)dlsym(lib, "XFree");
            loaded.keycode_to_keysym = (KeycodeToKeysymFn)dlsym(lib, "XKeycodeToKeysym");
            loaded.keysym_to_string = (KeysymToStringFn)dlsym(lib, "XKeysymToString");
            int complete = loaded.open_display && loaded.close_display && loaded.default_screen &&
                           loaded.display_width && loaded.display_height && loaded.default_root_window &&
                           loaded.intern_atom && loaded.get_window_property && loaded.free &&
                           loaded.keycode_to_keysym && loaded.keysym_to_string;
            if (!complete)
                loaded.lib = nullptr;
        }
    }
    *x = loaded;
    return loaded.lib != nullptr;
}

Display* open(const Xlib& x)
{
    const char* name = getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    return x.open_display(name);
}

// Up to want CARDINAL values of a root window property; the count read.
int cardinals(const Xlib& x, Display* d, const char* property, long* out, int want)
{
    XID atom = x.intern_atom(d, property, 1);
    if (!atom)
        return 0;
    XID type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (x.get_window_property(d, x.default_root_window(d), atom, 0, want, 0, xa_cardinal, &type, &format, &count,
                              &after, &data) != 0 ||
        !data)
        return 0;
    int n = 0;
    // Format 32 comes back as an array of longs, whatever their width.
    if (type == xa_cardinal && format == 32)
        for (; n < want && n < (int)count; n++)
            out[n] = ((const long*)(const void*)data)[n];
    x.free(data);
    return n;
}

}  // namespace

int x11_desktop_area(int* screen_w, int* screen_h, int* work_w, int* work_h)
{
    Xlib x;
    if (!load(&x))
        return 0;
    Display* d = open(x);
    if (!d)
        return 0;
    int s = x.default_screen(d);
    *screen_w = x.display_width(d, s);
    *screen_h = x.display_height(d, s);
    *work_w = *work_h = 0;
    long desktop = 0;
    if (cardinals(x, d, "_NET_CURRENT_DESKTOP", &desktop, 1) != 1 || desktop < 0 || desktop > 63)
        desktop = 0;
    // Four values per desktop: x, y, width, height.
    static long area[4 * 64];
    int n = cardinals(x, d, "_NET_WORKAREA", area, 4 * ((int)desktop + 1));
    if (n >= 4 * ((int)desktop + 1)) {
        long w = area[4 * desktop + 2], h = area[4 * desktop + 3];
        if (w > 0 && h > 0 && w <= *screen_w && h <= *screen_h) {
            *work_w = (int)w;
            *work_h = (int)h;
        }
    }
    x.close_display(d);
    return 1;
}

int x11_key_names(char names[256][16])
{
    Xlib x;
    if (!load(&x))
        return 0;
    Display* d = open(x);
    if (!d)
        return 0;
    for (int code = 8; code < 256; code++) {
        XID sym = x.keycode_to_keysym(d, (unsigned char)code, 0);
        if (sym == 0)
            continue;
        char* out = names[code];
        if (sym > 0x20 && sym < 0x7f) {
            // Latin letters, digits and punctuation: the character itself.
            snprintf(out, 16, "%c", toupper((int)sym));
        } else {
            const char* text = x.keysym_to_string(sym);
            if (!text || !*text)
                continue;
            snprintf(out, 16, "%s", text);
            for (char* c = out; *c; c++)
                *c = (char)toupper((unsigned char)*c);
        }
    }
    x.close_display(d);
    return 1;
}
