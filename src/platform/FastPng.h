#pragma once

#include <QByteArray>
#include <QImage>

// Writes an image as a plain PNG (8-bit RGB, or RGBA when it has an alpha
// channel; no row filters) fast enough for a worker that has a few tens of
// milliseconds: libpng through QImageWriter tries every row filter and spends
// ~10× longer on a dense drawing, and its compression option has no effect in
// Qt 6.4.
//
// How hard it compresses is decided per image from a sample of its rows
// (16, spread evenly) deflated at zlib level 1: when the sample shrinks to at
// most half, the whole image is deflated at level 1 (drawings on white paper
// shrink ~20-800×); otherwise its pixels are stored (deflate level 0), since
// level 1 would cost ~10× the time for ~40 % on a picture that dense. Any
// PNG reader reads the result (QImageReader, with its size known from the
// header before any pixel is decoded).
//
// Pure function, any thread. Empty on a null image.
namespace FastPng {

QByteArray write(const QImage& image);

} // namespace FastPng
