// A branch segment's cylinder, shared by the walk, the literal drawing and
// the batches: where it stands in its step, how thick it is and its colour.
#pragma once

// The walk moves up a segment by kSegmentStep; the cylinder starts
// kFullSegment below that top, so a full one reaches back under the
// segment's base.
constexpr float kFullSegment = 0.5f;
constexpr float kSegmentStep = 0.4f;  // leaves 0.1 of overlap with the next segment
// Degrees about x that turn a cylinder's axis (its frame's z) onto +y.
constexpr float kSegmentTurn = 270.0f;
constexpr float kSegmentRadius = 0.03f;
// GLU's cylinder in the literal drawing. The batches keep the slices and
// draw a single stack, which shows the same in a flat colour without lighting.
constexpr int kSegmentSlices = 8;
constexpr int kSegmentStacks = 8;
constexpr float kBarkColour[4] = {0.3f, 0.2f, 0.0f, 1.0f};
// The batches draw a segment as its outline strip (tree_batch.h) where the
// eye sees its axis at more than this sine of an angle from end on, the
// whole tube nearer end on.
constexpr double kOutlineLeastSine = 0.5;
// ... and where its radius covers at most this many pixels: a wider tube
// shows where its faces lie in depth, as leaves meet it.
constexpr double kOutlineMostPixels = 1.5;
// An outline strip's rings are drawn where they reach past its ends by
// more than this part of a pixel.
constexpr double kRingLeastPixels = 0.25;
