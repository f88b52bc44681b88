// One frame of the scene: ground, the row of trees, sky wall, snow and hill.
//
// Two things move with the frames rather than with the clock: the clouds
// drift and the leaves swing a small step per frame drawn. The live piece
// draws with one step a frame; a caller that moves time by hand (a test,
// the offline render) gives the steps of 1/60 s due since its last frame,
// so any frame rate shows the motion a 60 Hz display shows.
#pragma once

// The display callback: one frame of one step, then the buffer swap.
void displayFunc();
// The frame without the swap, its motions moved `motionSteps` steps.
void composeFrame(int motionSteps);

void drawTerrain();
// Each moves its offset by `steps` steps before it draws.
void drawClouds(int steps = 1);
void drawSnow(int steps = 1);

// The offsets of the sky wall's and the ground layer's textures so far.
float skyDrift();
double snowDrift();
