#pragma once
// Which of paper, printed grid and ink a pixel is nearest to, shared by both followers.
#include "platform/TColor.h"

#include <string>

struct TFollowState;

constexpr char kBackgroundClass = 'B';
constexpr char kGridClass = 'G';
constexpr char kLineClass = 'L';

/// The nearest reference colour wins; ties go to grid, then to line rather than background.
char ClassOf(float dLine, float dBack, float dGrid);

/// Classing when ink and grid share a colour: whatever is nearer the ink (or grid) than the paper
/// is ink, unless it lies on a printed line.
char ClassByGeometry(float dLine, float dBack, float dGrid, bool onPrintedLine);

/// Adds `cls` unless the sequence already ends with it, so a sequence lists the runs of
/// classes met along the window ("BLB": paper, a line, paper).
void AppendPixelClass(char cls, std::string& sequence);

/// Classes f.Pixel (f.DLine already known): sets DBack and DGrid, counts the class, keeps the
/// first and last line position on pluviograms, and adds the letter to the first sequence
/// when `position` < `split`, else to the second. Returns the class.
/// With faint ink, a line-class pixel that is nearer a half-tone of paper and grid (the blurred edge of a printed
/// line) than the ink is classed grid: a faint pen is no farther from the paper than such an edge.
/// When ink and grid are told apart by geometry, a pixel whose place is not given is no evidence
/// of ink (grid).
char ClassifyPixel(TFollowState& f, int position, int split);

/// Distance from `c` to the nearest half-tone between `paper` and `grid`.
float HalfToneDistance(TColor c, TColor paper, TColor grid);

/// ClassifyPixel for the pixel at (x, y) of the raster: by geometry, a pixel on a printed line
/// is grid.
char ClassifyPixelAt(TFollowState& f, int x, int y, int position, int split);
