// How the scene is drawn. Batched is the piece's own way: the hill's fans
// stop after one turn, every segment is one stack of quads, and each tree
// goes to GL as a few arrays. Immediate is the literal drawing, one
// primitive at a time, kept as the reference the tests and benchmarks
// compare against; ARBORVANCE_DRAW=immediate selects it.
#pragma once

enum class DrawMode { batched, immediate };

// Window thread. Read from the environment on first use.
DrawMode drawMode();
void setDrawMode(DrawMode mode);
// The mode a value of ARBORVANCE_DRAW asks for; null or anything other than
// "immediate" gives the batched drawing.
DrawMode drawModeFrom(const char* value);

// Whether the batched drawing draws a segment seen from the side as its
// outline strip (tree/tree_batch.h) rather than its whole tube: yes unless
// ARBORVANCE_BARK=tubes. Window thread. Read from the environment on first use.
bool barkOutlines();
void setBarkOutlines(bool outlines);

// The length on the picture, in pixels, under which the batched drawing
// draws a leaf as its blade alone, its two midribs left out: a picture
// close to the literal one but not the same, for a slower machine. 0, off,
// unless ARBORVANCE_PLAIN_LEAVES holds a number of pixels from 0 to 100
// (anything else leaves it off). Window thread. Read from the environment
// on first use.
float plainLeafPixels();
void setPlainLeafPixels(float pixels);
// The pixels a value of ARBORVANCE_PLAIN_LEAVES asks for.
float plainLeafPixelsFrom(const char* value);
