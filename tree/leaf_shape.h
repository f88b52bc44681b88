// A leaf's outline in leaf units (unit length along +y), shared by the
// literal drawing and the batches.
#pragma once

struct LeafPoint {
  float x, y, z;
};

struct BladeVertex {
  LeafPoint p;
  float r, g, b;
};

// Each vertex of the blade carries its own colour.
constexpr BladeVertex kBlade[8] = {
    {{0.0f, 0.0f, -0.15f}, 0.99f, 0.89f, 0.88f},
    {{0.25f, 0.175f, -0.1f}, 0.99f, 0.96f, 0.86f},
    {{0.325f, 0.45f, 0.0f}, 0.54f, 0.27f, 0.07f},
    {{0.25f, 0.7f, -0.1f}, 0.99f, 0.96f, 0.86f},
    {{0.0f, 1.0f, -0.15f}, 0.99f, 0.89f, 0.88f},
    {{-0.25f, 0.7f, -0.1f}, 0.87f, 0.72f, 0.53f},
    {{-0.325f, 0.45f, 0.0f}, 0.54f, 0.27f, 0.07f},
    {{-0.25f, 0.175f, -0.1f}, 0.87f, 0.72f, 0.53f},
};

struct RibPoint {
  double x, y, z;
};

// The midrib as two narrow outlines, one just behind the other.
constexpr RibPoint kRibFront[8] = {
    {0, 0, -0.15},       {0.025, 0.175, -0.1}, {0.0325, 0.45, 0},   {0.025, 0.7, -0.1},
    {0, 1, -0.15},       {-0.025, 0.7, -0.1},  {-0.0325, 0.45, 0},  {-0.025, 0.175, -0.1},
};

constexpr RibPoint kRibBack[8] = {
    {0, 0, -0.17},       {0.025, 0.175, -0.12}, {0.0325, 0.45, 0.02}, {0.025, 0.7, -0.12},
    {0, 1, -0.17},       {-0.025, 0.7, -0.12},  {-0.0325, 0.45, 0.02}, {-0.025, 0.175, -0.12},
};

// The front rib darkens towards its middle; the back one keeps the colour
// the front one ends with.
constexpr float kRibEdge[3] = {0.54f, 0.27f, 0.07f};
constexpr float kRibMiddle[3] = {0.36f, 0.2f, 0.09f};
