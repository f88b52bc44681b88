// The film's colours: a picture of RGBA bytes as GL reads it (rows from the
// bottom up) turned into a yuv420p frame as a film has it (rows from the
// top down): a full-size plane of luma, then quarter-size planes of blue
// and red chroma, each the average of the four pixels it covers. BT.709,
// in the limited range players expect of H.264 (16 to 235 for luma, 16 to
// 240 for chroma), in fixed point, so the same picture gives the same
// bytes on every machine. So ffmpeg converts nothing, and 1.5 bytes a
// pixel cross the pipe instead of 4.
#pragma once

#include <cstddef>

// Bytes of a frame of an even width and height.
std::size_t yuv420Bytes(int width, int height);
void rgbaToYuv420(const unsigned char* rgba, int width, int height, unsigned char* yuv);
// The same for the film's rows from `first` to before `last`, both even:
// bands of one picture, converted apart, give the bytes of the whole.
void rgbaToYuv420Rows(const unsigned char* rgba, int width, int height, unsigned char* yuv, int first, int last);

// The picture as it is for a lossless film or a PNG: its RGB bytes, three
// a pixel, rows from the top down; the alpha GL kept is left out.
std::size_t rgb24Bytes(int width, int height);
void rgbaToRgb24(const unsigned char* rgba, int width, int height, unsigned char* rgb);
void rgbaToRgb24Rows(const unsigned char* rgba, int width, int height, unsigned char* rgb, int first, int last);
