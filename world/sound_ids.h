// sound_ids.h -- the names of the seven sound effects, as the world asks for them.
#pragma once

enum {
    SOUND_START = 0,
    SOUND_END = 1,
    SOUND_COLIZE = 2,
    SOUND_DESTROY1 = 3,
    SOUND_DESTROY2 = 4,
    SOUND_CREATOR1 = 5,
    SOUND_CREATOR2 = 6,
    SOUND_COUNT = 7,
};
