/* pattern_peers.c - libvips perlin and worley at 6000 x 4000, the peers of the
 * Noise (Fractal) and Mosaic benchmarks (bench/patterns.cpp).
 *
 * build: gcc -O2 -o /tmp/pattern_peers bench/peers/pattern_peers.c $(pkg-config --cflags --libs vips)
 * run:   /tmp/pattern_peers OP CELL REPS     OP: perlin | worley; CELL: cell size in pixels
 *        1 warm-up + REPS timed runs, each rendered to a fresh 8-bit memory buffer;
 *        prints the median ms. Threads: libvips default; VIPS_CONCURRENCY=1 for one.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <vips/vips.h>

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int cmp(const void* a, const void* b)
{
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

static int run(const char* op, int cell)
{
    VipsImage *pattern = NULL, *bytes = NULL;
    int r = !strcmp(op, "perlin") ? vips_perlin(&pattern, 6000, 4000, "cell_size", cell, "uchar", TRUE, NULL)
                                  : vips_worley(&pattern, 6000, 4000, "cell_size", cell, NULL);
    if (r)
        return -1;
    if (vips_cast_uchar(pattern, &bytes, NULL))
    {
        g_object_unref(pattern);
        return -1;
    }
    size_t size;
    void* mem = vips_image_write_to_memory(bytes, &size);
    g_object_unref(bytes);
    g_object_unref(pattern);
    if (!mem)
        return -1;
    g_free(mem);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 4 || VIPS_INIT(argv[0]))
        return 1;
    vips_cache_set_max(0);
    const char* op = argv[1];
    int cell = atoi(argv[2]), reps = atoi(argv[3]);
    if (reps < 1 || reps > 100 || run(op, cell))
        return 1;
    double t[100];
    for (int i = 0; i < reps; ++i)
    {
        double t0 = now_ms();
        if (run(op, cell))
            return 1;
        t[i] = now_ms() - t0;
    }
    qsort(t, reps, sizeof t[0], cmp);
    printf("%.1f\n", t[reps / 2]);
    return 0;
}
