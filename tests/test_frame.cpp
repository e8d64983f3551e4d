// test_frame.cpp -- one composed frame read back from the screen: sprites
// where the objects are, eyes, "Spit" lines, help labels and their limits,
// particles, and the status strip.
#include <gtest/gtest.h>

#include <SDL.h>
#include <cmath>
#include <cstring>

#include "frontend/input.h"
#include "frontend/menu.h"
#include "render/backgrounds.h"
#include "render/looks_random.h"
#include "render/fade.h"
#include "render/frame.h"
#include "shell/compose.h"
#include "render/framebuffer.h"
#include "sdl/SFont.h"
#include "support/game_env.h"
#include "support/render_helpers.h"
#include "world/world.h"

namespace {

class Frame : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        world.game_state = STATE_PLAYING;  // no front-end overlay
        help_overlay = 0;
    }
    Object& add(int type, float x, float y)
    {
        Object& o = world.objects[world.object_count++];
        memset(&o, 0, sizeof o);
        o.type = type;
        o.live = 1;
        o.link = -1;
        o.x = x;
        o.y = y;
        o.radius = type_radius(type);
        return o;
    }
    // Pixels of rows 0..219 that differ from the arena backdrop, outside
    // the box of w x h pixels at (bx, by).
    int arena_changes(int bx = 0, int by = 0, int w = 0, int h = 0)
    {
        int n = 0;
        for (int y = 0; y < 220; y++)
            for (int x = 0; x < 320; x++) {
                if (x >= bx && x < bx + w && y >= by && y < by + h)
                    continue;
                n += read_pixel(screen, x, y) != read_pixel(arena_background, x, y);
            }
        return n;
    }
};

// ---------------------------------------------------------------------------
// Sprites

// An object at (201.9, 101.3) sits on pixel (100, 50): a sprite centred on
// it has its top-left corner half its size up and left of there.
TEST_F(Frame, EveryTypeShowsItsSpriteCentredOnTheObject)
{
    int sprite_looks = 0;
    for (int t = 0; t < TYPE_COUNT; t++) {
        if (type_looks[t].kind != LOOK_SPRITE)
            continue;
        SCOPED_TRACE(testing::Message() << "type " << t << " (" << type_looks[t].label << ")");
        sprite_looks++;
        SDL_Surface* s = type_sprites[t];
        ASSERT_NE(s, nullptr) << "no sprite made for it";
        EXPECT_EQ(s->w * arena_scale, 2 * type_radius(t)) << "half the sprite is the radius";
        EXPECT_EQ(s->h, s->w);
        world.object_count = 0;
        add(t, 201.9f, 101.3f);
        draw_frame(1);
        int x = 100 - s->w / 2, y = 50 - s->h / 2;
        EXPECT_TRUE(sprite_shown_at(screen, s, x, y));
        EXPECT_EQ(arena_changes(x, y, s->w, s->h), 0);
    }
    EXPECT_GT(sprite_looks, 0);
}

TEST_F(Frame, EveryBonusLetterShowsItsSpriteCentredOnTheObject)
{
    for (const BonusLook& b : bonus_looks) {
        SCOPED_TRACE(b.label);
        world.object_count = 0;
        add(TYPE_LETTER, 201.9f, 101.3f).letter = b.letter;
        draw_frame(1);
        SDL_Surface* s = bonus_sprites[b.sprite];
        ASSERT_NE(s, nullptr);
        int x = 100 - s->w / 2, y = 50 - s->h / 2;
        EXPECT_TRUE(sprite_shown_at(screen, s, x, y));
        EXPECT_EQ(arena_changes(x, y, s->w, s->h), 0);
    }
}

TEST_F(Frame, SpritesAtTheEdgeAreClippedBySurfaceBounds)
{
    add(TYPE_BALL, 2.0f, 2.0f);          // top-left at (-3, -3)
    add(TYPE_BBALL, 637.0f, 437.0f);     // reaches into the status strip
    draw_frame(1);
    EXPECT_TRUE(sprite_shown_at(screen, type_sprites[TYPE_BALL], -3, -3));
    EXPECT_TRUE(sprite_shown_at(screen, type_sprites[TYPE_BBALL], 310, 210));
    EXPECT_NE(read_pixel(screen, 314, 220), read_pixel(arena_background, 314, 220));
}

// Only the rows the type table calls unseen, letters that are no bonus,
// dead objects and codes past the table draw nothing; every other look
// changes the picture.
TEST_F(Frame, ObjectsWithoutASpriteAreInvisible)
{
    add(TYPE_LETTER, 100, 100).letter = 'X';
    for (int t = 0; t < TYPE_COUNT; t++)
        if (type_looks[t].kind == LOOK_UNSEEN)
            add(t, 140 + 20 * t, 100);
    add(TYPE_COUNT, 400, 100);  // no type
    add(TYPE_BALL, 500, 100).live = 0;
    help_overlay = 1;
    draw_frame(1);
    // Only the help header is drawn.
    for (int y = 20; y < 220; y++)
        for (int x = 0; x < 320; x++)
            ASSERT_EQ(read_pixel(screen, x, y), read_pixel(arena_background, x, y));
}

TEST_F(Frame, EveryTypeThatIsNotUnseenChangesThePicture)
{
    for (int t = 0; t < TYPE_COUNT; t++) {
        if (type_looks[t].kind == LOOK_UNSEEN)
            continue;
        SCOPED_TRACE(testing::Message() << "type " << t);
        world.object_count = 0;
        add(t, 300, 200).letter = bonus_looks[0].letter;
        draw_frame(1);
        EXPECT_GT(arena_changes(), 0);
    }
}

TEST_F(Frame, PlayerBodyAndEyesFollowTheHeading)
{
    struct Case {
        int slot, toolkit;
        float angle;
    } cases[] = {{0, 0, 0.7f}, {1, 0, -2.0f}, {0, 1, 0.7f}, {4, 1, 3.1f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " toolkit " << c.toolkit);
        world.object_count = 0;
        for (int k = 0; k <= c.slot; k++)
            add(TYPE_PLAYER, 100, 100).live = 0;
        Object& p = world.objects[c.slot];
        p.live = 1;
        p.x = 300.5f;
        p.y = 200.5f;
        p.angle = c.angle;
        p.has_toolkit = c.toolkit;
        draw_frame(1);
        SDL_Surface* eye = c.toolkit ? bonus_sprites[2] : eye_sprites[c.slot];
        int h = c.toolkit ? 8 : 6;
        int ex[2], ey[2];
        for (int e = 0; e < 2; e++) {
            double theta = (double)c.angle + (e ? 1 : -1) * M_PI / 6;
            ex[e] = (int)(300.5 + 10 * sin(theta) - h) / 2;
            ey[e] = (int)(200.5 + 10 * cos(theta) - h) / 2;
        }
        // The second eye is drawn over the first, which shows where the
        // second leaves it free.
        EXPECT_TRUE(sprite_shown_at(screen, eye, ex[1], ey[1]));
        for (int j = 0; j < eye->h; j++)
            for (int i = 0; i < eye->w; i++) {
                int x = ex[0] + i, y = ey[0] + j;
                int si = x - ex[1], sj = y - ey[1];
                bool covered = si >= 0 && sj >= 0 && si < eye->w && sj < eye->h &&
                               read_pixel(eye, si, sj) != 0;
                unsigned v = read_pixel(eye, i, j);
                if (v && !covered) {
                    EXPECT_EQ(read_pixel(screen, x, y), v) << i << "," << j;
                }
            }
        // The body shows where the eyes do not reach (away from the heading).
        int bx = 143, by = 93, ax = sin(c.angle) > 0 ? 3 : 8, ay = cos(c.angle) > 0 ? 3 : 8;
        for (int j = ay; j < ay + 3; j++)
            for (int i = ax; i < ax + 3; i++) {
                ASSERT_NE(read_pixel(player_sprites[c.slot], i, j), 0u);
                EXPECT_EQ(read_pixel(screen, bx + i, by + j),
                          read_pixel(player_sprites[c.slot], i, j));
            }
    }
}

TEST_F(Frame, ApplepolisherHasItsStalkAndMark)
{
    add(TYPE_APPLEPOLISHER, 201.9f, 101.3f);
    draw_frame(1);
    // Apple at (84, 34); rows 6..24 of it are free of stalk and mark.
    for (int j = 6; j < 25; j++)
        for (int i = 0; i < 32; i++) {
            unsigned v = read_pixel(type_sprites[TYPE_APPLEPOLISHER], i, j);
            if (v) {
                ASSERT_EQ(read_pixel(screen, 84 + i, 34 + j), v) << i << "," << j;
            }
        }
    EXPECT_TRUE(sprite_shown_at(screen, eye_sprites[0], 97, 59));
    // The stalk: two pixels wide, from (105, 29) down to (100, 39).
    for (int x : {105, 106})
        EXPECT_EQ(read_pixel(screen, x, 29), pixel_palette[150]);
    for (int x : {100, 101})
        EXPECT_EQ(read_pixel(screen, x, 39), pixel_palette[150]);
    EXPECT_EQ(read_pixel(screen, 107, 29), read_pixel(arena_background, 107, 29));
}

// ---------------------------------------------------------------------------
// "Spit" lines

TEST_F(Frame, SpitLineJoinsLinkedLiveObjects)
{
    add(TYPE_BALL, 100, 100).link = 1;
    add(TYPE_PLAYER, 300, 100);
    draw_frame(1);
    for (int x = 60; x < 140; x++)
        ASSERT_EQ(read_pixel(screen, x, 50), pixel_palette[COLOR_WHITE]) << x;

    // With help on, the label covers the middle of the line.
    help_overlay = 1;
    draw_frame(1);
    EXPECT_EQ(read_text(screen, 102, 46, 4), "Spit");

    // A link to a dead slot draws nothing.
    help_overlay = 0;
    world.objects[1].live = 0;
    draw_frame(1);
    EXPECT_EQ(read_pixel(screen, 100, 50), read_pixel(arena_background, 100, 50));
}

// ---------------------------------------------------------------------------
// Help labels

struct LabelCase {
    int x, y, radius;
    const char* text;
    int help, drawn;
};

TEST_F(Frame, LabelsAreDrawnWholeOrNotAtAll)
{
    const LabelCase cases[] = {
        {100, 100, 8, "Tumbix", 1, 1},
        {100, 100, 8, "Tumbix", 0, 0},  // help off
        {-1, 100, 0, "AB", 1, 1},       // left 1
        {-2, 100, 0, "AB", 1, 0},       // left 0
        {604, 100, 0, "AB", 1, 1},      // ends at 638
        {605, 100, 0, "AB", 1, 0},      // would end at 639
        {100, 9, 0, "AB", 1, 1},        // top 1
        {100, 8, 0, "AB", 1, 0},        // top 0
        {100, 429, 0, "AB", 1, 1},      // bottom 437
        {100, 430, 0, "AB", 1, 0},      // bottom 438
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.text);
        help_overlay = c.help;
        SDL_FillRect(screen, nullptr, 0);
        draw_label(c.x, c.y, c.radius, c.text);
        int n = (int)strlen(c.text);
        if (!c.drawn) {
            EXPECT_EQ(count_not(screen, 0), 0);
            continue;
        }
        int px = (c.x + c.radius + 2) / 2, py = (c.y - 8) / 2;
        EXPECT_EQ(read_text(screen, px, py, n), c.text);
        // The shadow lies one pixel down and right: its bottom row shows.
        EXPECT_EQ(read_pixel(screen, px + 1, py + 8),
                  fixture_glyph_value((unsigned char)c.text[0], 1));
        // Text, the shadow's bottom row and its last column.
        EXPECT_EQ(count_not(screen, 0), 8 * n * 8 + 8 * n + 7);
    }
}

TEST_F(Frame, PlayerLabelLiesUnderItsBodyOtherLabelsOnTop)
{
    // A negative radius pulls the label left over the sprite, so the
    // drawing order shows in the pixel where both fall.
    struct Case {
        int type, radius;
        SDL_Surface** sprite;
        int sx, sy;  // sprite pixel under the first label cell's middle
        char shown;  // the label's first letter if it lies on top
    } cases[] = {
        {TYPE_PLAYER, -16, &player_sprites[0], 4, 7, 0},
        {TYPE_BALL, -10, &type_sprites[TYPE_BALL], 4, 4, 'T'},
    };
    help_overlay = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        world.object_count = 0;
        add(c.type, 300.5f, 200.5f).radius = c.radius;
        draw_frame(1);
        int px = (300 + c.radius + 2) / 2 + 4, py = (200 - 8) / 2 + 4;
        ASSERT_NE(read_pixel(*c.sprite, c.sx, c.sy), 0u);
        unsigned want = c.shown ? fixture_glyph_value(c.shown, 0) : read_pixel(*c.sprite, c.sx, c.sy);
        EXPECT_EQ(read_pixel(screen, px, py), want);
    }
}

TEST_F(Frame, HelpHeaderSitsInTheTopLeftCorner)
{
    help_overlay = 1;
    draw_frame(1);
    EXPECT_EQ(read_text(screen, 1, 0, 27), "Help - press 'H' to disable");
    EXPECT_EQ(read_pixel(screen, 2, 8), fixture_glyph_value('H', 1));
    help_overlay = 0;
    draw_frame(1);
    EXPECT_EQ(arena_changes(), 0);
}

// ---------------------------------------------------------------------------
// Particles

struct ParticleCase {
    const char* name;
    int x, y, vx, vy, life;  // pixels * 256
    int life_after;
    int drawn;
};

void PrintTo(const ParticleCase& c, std::ostream* os) { *os << c.name; }

class Particles : public Frame, public ::testing::WithParamInterface<ParticleCase> {};

TEST_P(Particles, MoveOneStepAndEndOutsideTheArena)
{
    const ParticleCase& c = GetParam();
    SDL_BlitSurface(arena_background, nullptr, screen, nullptr);
    world.particles[7] = Particle{c.x, c.y, c.vx, c.vy, c.life, 200};
    update_and_draw_particles();
    const Particle& p = world.particles[7];
    EXPECT_EQ(p.life, c.life_after);
    EXPECT_EQ(p.x, c.x + c.vx);
    EXPECT_EQ(p.y, c.y + c.vy);
    int px = p.x >> 8, py = p.y >> 8;
    int changed = 0;
    if (c.drawn) {
        EXPECT_EQ(read_pixel(screen, px, py), pixel_palette[200]);
    }
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++)
            changed += read_pixel(screen, x, y) != read_pixel(arena_background, x, y);
    EXPECT_EQ(changed, c.drawn);

    // Undrawn, a particle moves and counts down but is never ended.
    world.particles[7] = Particle{c.x, c.y, c.vx, c.vy, c.life, 200};
    update_particles();
    EXPECT_EQ(world.particles[7].life, c.life - 1);
    EXPECT_EQ(world.particles[7].x, c.x + c.vx);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Particles,
    ::testing::Values(ParticleCase{"inside", 10 << 8, 10 << 8, 256, 0, 5, 4, 1},
                      ParticleCase{"sub_pixel", 10 << 8, 10 << 8, 100, 200, 5, 4, 1},
                      ParticleCase{"last_tick_drawn", 10 << 8, 10 << 8, 0, 0, 1, 0, 1},
                      ParticleCase{"bottom_right_corner", 319 << 8, 218 << 8, 0, 256, 5, 4, 1},
                      ParticleCase{"column_0", 1 << 8, 10 << 8, -256, 0, 5, 0, 0},
                      ParticleCase{"row_0", 10 << 8, 1 << 8, 0, -256, 5, 0, 0},
                      ParticleCase{"below_row_219", 10 << 8, 219 << 8, 0, 256, 5, 0, 0},
                      ParticleCase{"right_edge", 319 << 8, 10 << 8, 256, 0, 5, 0, 0},
                      ParticleCase{"negative", 0, 10 << 8, -256, 0, 5, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Frame, FreeParticlesStayPut)
{
    world.particles[3] = Particle{10 << 8, 10 << 8, 256, 256, 0, 200};
    update_and_draw_particles();
    update_particles();
    EXPECT_EQ(world.particles[3].x, 10 << 8);
    EXPECT_EQ(world.particles[3].life, 0);
}

// ---------------------------------------------------------------------------
// Status strip, skipped frames, world untouched

TEST_F(Frame, StatusLinesWithTwoPlayers)
{
    world.player_count = 2;
    for (int k = 0; k < 5; k++) {
        add(TYPE_PLAYER, 100 + 80 * k, 300).saved_live = 3 + 2 * k;
        world.objects[k].score = 10 * (k + 1);
    }
    world.objects[4].score = 123456;
    draw_frame(1);
    EXPECT_EQ(read_text(screen, 8, 222, 38), " lives:      3     5     0     0     0");
    EXPECT_EQ(read_text(screen, 8, 231, 38), "scores:     10    20    30    40123456");
    // A longer line starts further left, still centred.
    world.objects[0].score = 1234567;
    draw_frame(1);
    EXPECT_EQ(read_text(screen, 4, 231, 39), "scores: 1234567    20    30    40123456");
    // Scores below zero (every death of the whole team costs 100), and
    // one field of all six places.
    world.objects[0].score = -100;
    world.objects[1].score = -99999;
    world.objects[2].score = 0;
    world.objects[3].score = -7;
    draw_frame(1);
    EXPECT_EQ(read_text(screen, 8, 231, 38), "scores:   -100-99999     0    -7123456");
}

TEST_F(Frame, MenuOverlayRunsOnSkippedFramesToo)
{
    struct Case {
        int state, draw, steps_after;
    } cases[] = {{STATE_MENU, 1, 2}, {STATE_MENU, 0, 2}, {STATE_PLAYING, 1, 3},
                 {STATE_PLAYING, 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " draw " << c.draw);
        world.game_state = c.state;
        box_steps_left = 3;  // the menu's selection box is still gliding
        draw_frame(c.draw);
        EXPECT_EQ(box_steps_left, c.steps_after);
    }
}

TEST_F(Frame, DrawingLeavesTheWorldAsItWas)
{
    add(TYPE_PLAYER, 300, 200).angle = 1.0f;
    add(TYPE_BALL, 100, 100).link = 0;
    add(TYPE_APPLEPOLISHER, 400, 300);
    add(TYPE_LETTER, 500, 300).letter = 'S';
    help_overlay = 1;
    Object before[MAX_OBJECTS];
    memcpy(before, world.objects, sizeof world.objects);
    int count = world.object_count;
    world_srand(5);
    draw_frame(1);
    draw_frame(0);
    int next = world_rand();
    EXPECT_EQ(memcmp(before, world.objects, sizeof world.objects), 0);
    EXPECT_EQ(world.object_count, count);
    world_srand(5);
    EXPECT_EQ(world_rand(), next);  // drawing takes nothing from the random stream
    // The clip rectangle is the whole screen again.
    EXPECT_EQ(screen->clip_rect.x, 0);
    EXPECT_EQ(screen->clip_rect.y, 0);
    EXPECT_EQ(screen->clip_rect.w, 320);
    EXPECT_EQ(screen->clip_rect.h, 240);
}

TEST_F(Frame, SkippedFrameMovesParticlesOnly)
{
    add(TYPE_BALL, 100, 100);
    SDL_FillRect(screen, nullptr, 0x1234);
    world.particles[0] = Particle{1 << 8, 10 << 8, -256, 0, 5, 200};
    screen_faded = 1;
    draw_frame(0);
    EXPECT_EQ(count_not(screen, 0x1234), 0);
    EXPECT_EQ(world.particles[0].life, 4);  // moved off the arena but not ended
    EXPECT_EQ(world.particles[0].x, 0);
    EXPECT_EQ(screen_faded, 1);       // nothing was flipped
    draw_frame(1);
    EXPECT_EQ(screen_faded, 0);
    EXPECT_EQ(world.particles[0].life, 0);
}

TEST(FrameHeadless, WithoutAScreenOnlyTheParticlesMove)
{
    reset_test_world(1);
    world.game_state = STATE_PLAYING;
    world.particles[0] = Particle{10 << 8, 10 << 8, 256, 0, 5, 200};
    world.particles[1] = Particle{1 << 8, 10 << 8, -256, 0, 5, 200};  // reaches column 0
    screen_faded = 1;
    draw_frame(1);
    EXPECT_EQ(world.particles[0].life, 4);
    EXPECT_EQ(world.particles[1].life, 0);  // ended at the edge as on screen
    EXPECT_EQ(screen_faded, 1);

    // A skipped frame moves without ending, with or without a screen.
    world.particles[1] = Particle{1 << 8, 10 << 8, -256, 0, 5, 200};
    draw_frame(0);
    EXPECT_EQ(world.particles[1].life, 4);
}

TEST(BackdropsHeadless, WithoutSurfacesTheStarFieldStillDrawsItsNumbers)
{
    starfield_background = arena_background = nullptr;
    world_srand(9);
    looks_srand(9);
    draw_starfield();
    draw_arena_background();
    int next = looks_rand();
    int world_next = world_rand();
    looks_srand(9);
    for (int n = 0; n < 3 * 175; n++)
        looks_rand();
    EXPECT_EQ(looks_rand(), next);
    // The stars are looks only: the world's stream is untouched.
    world_srand(9);
    EXPECT_EQ(world_rand(), world_next);
}

}  // namespace
