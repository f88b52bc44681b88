// One frame of the scene: ground, the row of trees, sky wall, snow and hill.
#pragma once

void displayFunc();
void drawTerrain();
void drawClouds();
void drawSnow();
