// Procedural clouds for the sky texture: hashed value noise on a 32 x 32
// grid, smoothed, summed over four octaves and shaped by a cover filter.
// Every stage wraps at 32 cells, so the 256 x 256 texture tiles seamlessly.
#pragma once

// Smoothed base noise, 32 x 32, row by row; values 0 to 256.
extern float map32[1024];
// Cloud intensity, 256 x 256, row by row; finally 0 to 255.
extern float map256[65536];

// Integer hash of a grid point, in (-1, 1].
float Noise(int x, int y, int random);
// Fills map (32 x 32) with noise from one of the scene's random numbers
// (core/scene_random.h), smoothed by a 3 x 3 kernel.
void SetNoise(float* map);
// Bilinear value of a 32 x 32 map at (x, y), wrapping at 32 cells.
float Interpolate(float x, float y, float* map);
// Sums four octaves of map32 into map256.
void OverlapOctaves(float* map32, float* map256);
// Cover filter on the 65536 values of map: 235 and below become clear sky.
void ExpFilter(float* map);

void cloudInit();         // SetNoise(map32)
void cloudLoopForever();  // OverlapOctaves, then ExpFilter: one pass
// Writes map256 into texture as grey texels.
void cloudSetTexture(char (*texture)[256][3]);
