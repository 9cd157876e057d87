/*
 * Turns hand-typed coastline polygons into a land mask, a roughened version of it and a coloured
 * day map, and rates how dry, mountainous or icy a point is. Polygons are scan-filled into bytes,
 * the bytes are resampled through noise, and the colour pass then shades each pixel as land or
 * water, asking for the climate on land. Each stage calls the one before it, so a caller can stop
 * at the stage it needs. One rule ties pixels to degrees throughout: a pixel stands for its
 * centre, so column x lies at longitude -180 + (x + 0.5) * 360 / width.
 */
#include "world_outline.h"

#include <algorithm>
#include <cmath>

#include "tool_support.h"

namespace tool {
namespace {

// Longitude comes first, so the pairs in the tables read as x, y.
struct pt { double lon, lat; };

// Outlines as (longitude, latitude) in degrees, each a closed ring.
const std::vector<std::vector<pt>>& land_rings() {
  // Built on the first call and shared by reference afterwards. The closing edge is supplied by
  // crossings, so the first point is not repeated at the end. Edges do not wrap at the date line:
  // one from 179 to -179 would run back across the whole map. Land that spans the line is
  // therefore split, with Eurasia stopping at 180 and the remainder starting at -180. Clockwise or
  // anticlockwise makes no difference to the fill.
  static const std::vector<std::vector<pt>> rings = {
      // North and Central America
      {{-165, 65}, {-166, 68.5}, {-156, 71.3}, {-141, 69.6}, {-128, 70}, {-115, 68.5}, {-105, 68}, {-95, 68},
       {-90, 69}, {-85, 70}, {-82, 67}, {-86, 64}, {-93, 61}, {-94, 59}, {-92, 57}, {-85, 55}, {-80, 51.5},
       {-79, 55}, {-77, 59}, {-78, 62}, {-73, 62}, {-70, 61}, {-65, 60}, {-61, 56}, {-56, 52}, {-60, 47.5},
       {-64, 46}, {-66, 44.5}, {-70, 43.5}, {-70, 41.7}, {-74, 40.5}, {-75, 38.5}, {-76, 37}, {-75.5, 35.2},
       {-78, 34}, {-81, 31.5}, {-80, 27}, {-80.5, 25.2}, {-81.5, 25.5}, {-83, 29}, {-85, 30}, {-89, 30.3},
       {-90, 29}, {-94, 29.6}, {-97, 28}, {-97.5, 25}, {-97.5, 22}, {-95, 18.5}, {-91, 18.6}, {-90, 21},
       {-87, 21.5}, {-87.5, 16}, {-84, 15.8}, {-83.5, 12}, {-83, 10.5}, {-81, 9}, {-79, 9.5}, {-77.5, 8.5},
       {-80, 7.3}, {-83, 8.3}, {-85.7, 10}, {-87.5, 13}, {-91.5, 14}, {-94.5, 16}, {-97, 15.8}, {-101, 17},
       {-105.5, 20}, {-105.5, 22.5}, {-109, 25.5}, {-112.5, 29.5}, {-114.7, 31.5}, {-114, 30}, {-110, 23},
       {-112, 24.5}, {-115, 28}, {-117, 32.5}, {-120.5, 34.5}, {-122.5, 37.5}, {-124, 40.5}, {-124, 46},
       {-124.7, 48.4}, {-123, 49}, {-127.5, 50.7}, {-130, 54.5}, {-134, 57.5}, {-137, 59}, {-141, 60},
       {-146, 61}, {-150, 61}, {-152, 59}, {-154, 57.5}, {-158, 56.5}, {-162, 55}, {-164.5, 54.5}, {-160, 58.5},
       {-162, 60}, {-165, 62}},
      // Arctic islands of Canada
      {{-120, 72}, {-110, 76}, {-100, 78}, {-85, 80}, {-70, 83}, {-62, 82}, {-75, 78}, {-80, 74}, {-68, 70},
       {-62, 67}, {-65, 63}, {-72, 63}, {-80, 66}, {-88, 70}, {-95, 72}, {-110, 70}},
      // Greenland
      {{-73, 78}, {-60, 82}, {-40, 83.5}, {-20, 82}, {-18, 76}, {-22, 70}, {-33, 68}, {-42, 61}, {-48, 61},
       {-52, 65}, {-55, 70}, {-60, 76}},
      // South America
      {{-77.5, 8.5}, {-76, 9.5}, {-72, 12}, {-68, 10.5}, {-62, 10.7}, {-60, 8.5}, {-57, 6}, {-52, 5}, {-50, 1.8},
       {-48, -1}, {-44, -2.5}, {-38.5, -3.7}, {-35, -5.5}, {-35, -9}, {-37, -12}, {-39, -15}, {-39.5, -19},
       {-41, -22}, {-44, -23}, {-48, -26}, {-48.5, -28.5}, {-51, -31}, {-53, -33.8}, {-56, -35}, {-57.5, -36.5},
       {-57.5, -38}, {-62, -39}, {-62.5, -41}, {-65, -42}, {-65, -45}, {-67.5, -46.5}, {-66, -48},
       {-68.5, -50.5}, {-68.5, -52.5}, {-68.5, -55}, {-72, -54}, {-75, -51}, {-75, -47}, {-74, -44},
       {-73.5, -40}, {-73.5, -37}, {-71.5, -33}, {-71.5, -29}, {-70.3, -23}, {-70.3, -18.5}, {-75.5, -15},
       {-78, -11}, {-80, -7}, {-81.3, -4.5}, {-80, -2}, {-80, 1}, {-79, 2}, {-77.5, 4}, {-77.5, 7}},
      // Africa
      {{-17, 21}, {-13, 28}, {-9, 32}, {-6, 36}, {0, 36}, {10, 37}, {11, 33}, {20, 31}, {25, 32}, {32, 31},
       {34, 28}, {38, 22}, {43, 12}, {51, 12}, {48, 5}, {41, -2}, {40, -10}, {40, -16}, {35, -24}, {33, -28},
       {27, -34}, {20, -35}, {18, -32}, {15, -27}, {12, -18}, {14, -10}, {12, -5}, {9, -1}, {10, 4}, {5, 5},
       {-2, 5}, {-8, 4}, {-13, 8}, {-17, 14}},
      {{44, -25}, {47, -25}, {50, -15}, {49, -12}, {44, -16}},  // Madagascar
      // Eurasia
      {{-9, 37}, {-9, 43}, {-2, 43.5}, {-1, 46}, {-4.5, 48}, {-1.5, 49.5}, {2, 51}, {4, 52}, {5, 53}, {8, 53.7},
       {8.6, 55.5}, {8, 57}, {10.5, 57.7}, {10.5, 56}, {12, 55.5}, {12, 54.2}, {14, 54}, {20, 54.5}, {21, 57},
       {24, 57.5}, {24, 59.5}, {30, 60}, {22, 60.3}, {21.5, 61}, {25, 65}, {22, 65.8}, {18, 63}, {17, 61},
       {19, 60}, {16, 57}, {14, 55.5}, {12.8, 55.6}, {11, 58}, {10.5, 59}, {8, 58}, {5, 58.5}, {5, 62}, {10, 64},
       {14, 67}, {18, 69.5}, {25, 71}, {30, 70}, {33, 69}, {40, 66}, {44, 68}, {55, 68}, {60, 69}, {67, 69},
       {70, 73}, {74, 73}, {80, 73}, {90, 75.5}, {100, 76}, {105, 77.5}, {113, 74}, {120, 73}, {130, 71},
       {140, 72.5}, {150, 72}, {160, 70}, {170, 70}, {180, 69}, {180, 65}, {178, 62}, {173, 61}, {170, 60},
       {165, 60}, {162, 58}, {163, 56}, {160, 53}, {156, 51}, {156, 57}, {155, 59}, {150, 59.5}, {141, 59},
       {135, 54.5}, {138, 54}, {141, 52}, {140, 48}, {138, 46}, {135, 43.5}, {133, 43}, {130, 42.5},
       {128.5, 38.5}, {129.5, 36.5}, {129, 35}, {126.5, 34.5}, {126, 37.5}, {124, 40}, {122, 40}, {121, 41},
       {118, 39}, {118, 38}, {121, 37.5}, {122, 37}, {119, 35}, {120, 34.5}, {121, 32}, {122, 30}, {120, 27},
       {117, 23.5}, {113, 22}, {110, 21}, {108, 21.5}, {106, 19}, {108, 16}, {109, 14}, {109, 11.5},
       {105, 10.5}, {105, 9}, {103, 11}, {101, 13.5}, {100, 13}, {101, 7}, {103, 5}, {104, 2}, {103.5, 1.3},
       {100.5, 3}, {98, 8}, {98, 12}, {97, 16}, {94, 18}, {92, 21}, {90, 22}, {87, 21}, {80, 15}, {80, 10},
       {77.5, 8}, {76, 9}, {73, 16}, {72, 21}, {67, 25}, {62, 25}, {57, 25.5}, {59, 22.5}, {55, 17}, {52, 16},
       {45, 13}, {43, 13}, {39, 21}, {35, 28}, {34.5, 29.5}, {34, 31}, {35, 33}, {36, 36}, {30, 36.5}, {27, 37},
       {26, 40}, {23, 40}, {24, 38}, {22, 37}, {21, 39}, {19.5, 41}, {19, 42.5}, {16, 43.5}, {13.7, 45.6},
       {12.3, 45}, {14, 42}, {16, 41.5}, {18.5, 40}, {16, 38}, {15.7, 40}, {12, 41.8}, {10.5, 43}, {8.5, 44.3},
       {6, 43}, {3, 43.3}, {3, 42}, {0, 39}, {-0.5, 37.6}, {-2, 36.7}, {-5.6, 36}, {-7, 37}},
      {{-180, 65}, {-180, 69}, {-172, 67}, {-170, 66}, {-175, 64.5}},  // Chukotka east of the date line
      {{52, 71}, {56, 71}, {68, 76.5}, {60, 76.6}, {54, 73}},           // Novaya Zemlya
      {{11, 78}, {18, 80}, {27, 80}, {22, 77}, {15, 77}},                // Svalbard
      {{-5, 50}, {1, 51}, {2, 53}, {0, 54}, {-2, 56}, {-2, 58}, {-5, 58.6}, {-6, 56}, {-5, 55}, {-3, 54},
       {-4, 52}, {-5, 52}},                                              // Great Britain
      {{-10, 52}, {-6, 52}, {-6, 55}, {-8, 55}, {-10, 54}},            // Ireland
      {{-24, 65}, {-22, 66.5}, {-15, 66.5}, {-13, 65}, {-18, 63.4}, {-22, 64}},  // Iceland
      {{130, 31}, {132, 34}, {135, 34}, {140, 35}, {142, 40}, {141, 45}, {145, 44}, {141, 42}, {140, 38},
       {137, 37}, {132, 35}, {130, 33}},                                 // Japan
      {{142, 46}, {144, 49}, {143, 54}, {142, 54}, {142, 49}},          // Sakhalin
      {{120, 22}, {122, 25}, {121.5, 22}},                               // Taiwan
      {{120, 18}, {122, 18}, {124, 13}, {126, 7}, {125, 6}, {122, 7}, {120, 14}},  // Philippines
      {{109, 2}, {112, 3}, {116, 7}, {119, 5}, {118, 1}, {116, -4}, {111, -3}, {109, -1}},  // Borneo
      {{95, 5}, {98, 4}, {104, -2}, {106, -6}, {102, -4}, {96, 2}},     // Sumatra
      {{105, -6}, {114, -7}, {114, -8.5}, {106, -7.5}},                 // Java
      {{119, 0}, {121, 1}, {125, 1}, {121, -1}, {123, -5}, {120, -5.5}},  // Sulawesi
      {{131, -1}, {138, -2}, {145, -4}, {150, -10}, {143, -9}, {138, -8}, {133, -4}},  // New Guinea
      {{114, -22}, {114, -34}, {117, -35}, {124, -34}, {131, -31}, {135, -34}, {138, -35}, {140, -38},
       {146, -39}, {150, -37}, {153, -30}, {153, -25}, {150, -22}, {146, -19}, {145, -15}, {142, -11},
       {141, -17}, {136, -12}, {132, -11}, {129, -15}, {126, -14}, {122, -17}},  // Australia
      {{145, -41}, {148, -41}, {147, -43.5}},                            // Tasmania
      {{172.7, -34.4}, {178.5, -37.7}, {175, -41.6}, {174.5, -39}, {173, -36}},  // New Zealand, north
      {{174, -41}, {173, -43}, {171, -44.5}, {169, -46.6}, {166.5, -46}, {168, -44}, {172, -40.5}},  // south
      {{80, 6}, {82, 7.5}, {80, 9.8}, {79.8, 8}},                        // Sri Lanka
      {{-85, 22}, {-80, 23}, {-74, 20}, {-78, 20}, {-82, 21.6}},        // Cuba
      {{-74, 19.8}, {-68.5, 18.6}, {-71, 17.6}, {-74, 18.3}},           // Hispaniola
      {{8, 41}, {9.8, 41}, {9.5, 39}, {8.3, 39}},                        // Sardinia
      {{12.4, 38}, {15.6, 38.2}, {15, 36.7}},                            // Sicily
  };
  return rings;
}

// Inland seas cut out of the land.
const std::vector<std::vector<pt>>& water_rings() {
  // Drawn with the value 0 over the finished land. A ring may spill over open sea without effect,
  // but land inside it is erased, islands included.
  static const std::vector<std::vector<pt>> rings = {
      {{28, 42}, {28, 45.5}, {31, 46.5}, {34, 45}, {38, 47}, {41, 42}, {36, 41.5}, {31, 41.2}},  // Black Sea
      {{47, 45}, {50, 47}, {54, 46}, {53, 42}, {54, 37}, {51, 37}, {49, 38}, {50, 41}, {47, 43}},  // Caspian
      {{48, 30}, {50, 30}, {56, 27}, {57, 25}, {54, 24}, {51, 24}, {50, 26}},  // Persian Gulf
      {{-92, 46.5}, {-84, 46.5}, {-79, 43.5}, {-83, 41.5}, {-88, 42}},        // Great Lakes, roughly
  };
  return rings;
}

// Row crossings of a ring at one latitude, as longitudes.
void crossings(const std::vector<pt>& ring, double lat, std::vector<double>& out) {
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const pt& a = ring[i];
    // The modulo joins the last point back to the first.
    const pt& b = ring[(i + 1) % ring.size()];
    // An end on the row counts as below it. A corner exactly on the row is thus counted once where
    // the outline passes through, and twice or not at all where it only touches, so a closed ring
    // gives an even number of crossings. Level edges fail the test, which also keeps the divisor
    // from being zero. The edge (0, 0) to (10, 20) at latitude 5 gives 0 + 5 * 10 / 20 = 2.5.
    if ((a.lat <= lat) != (b.lat <= lat)) out.push_back(a.lon + (lat - a.lat) * (b.lon - a.lon) / (b.lat - a.lat));
  }
}

// Even-odd fill, one ring at a time. Pooling the crossings of all rings would turn the overlap of
// two rings into a hole; filled separately they form a union. Pixels outside a ring keep their
// value, which lets a later call cut into the result of an earlier one. The mask must already hold
// width * height bytes.
void fill_rings(const std::vector<std::vector<pt>>& rings, std::uint8_t value, int width, int height,
                std::vector<std::uint8_t>& mask) {
  std::vector<double> xs;
  for (int y = 0; y < height; ++y) {
    // Row 0 is the northernmost: with a height of 180 its centre lies at 89.5.
    double lat = 90.0 - (y + 0.5) * 180.0 / height;
    for (const auto& ring : rings) {
      xs.clear();
      crossings(ring, lat, xs);
      // Crossings arrive in outline order. Once sorted, pairs 0-1, 2-3 and so on bound the inside,
      // and the gaps between pairs are bays or open water.
      std::sort(xs.begin(), xs.end());
      for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
        // The centre rule solved for the column; ceil and floor keep the centres that fall inside
        // the span. With a width of 360, the span 10.2 to 12.7 gives ceil(189.7) = 190 and
        // floor(192.2) = 192, whose centres are 10.5, 11.5 and 12.5. A span too narrow to hold a
        // centre ends with x1 below x0 and draws nothing.
        int x0 = int(std::ceil((xs[k] + 180.0) * width / 360.0 - 0.5));
        int x1 = int(std::floor((xs[k + 1] + 180.0) * width / 360.0 - 0.5));
        for (int x = std::max(0, x0); x <= std::min(width - 1, x1); ++x) mask[std::size_t(y) * width + x] = value;
      }
    }
  }
}

// Antarctic coast latitude by longitude: the Weddell and Ross seas cut in, the peninsula reaches out.
double antarctic_coast(double lon) {
  // A bell curve of height 1 at the centre; width is its standard deviation in degrees.
  auto bump = [](double lon, double centre, double width) {
    double d = std::fabs(lon - centre);
    // Distance the short way round the globe: 175 against -175 gives 350, then 10. Without this
    // the notch centred at -175 would break off at the date line.
    d = std::min(d, 360.0 - d);
    return std::exp(-(d * d) / (2 * width * width));
  };
  // The factor 0.0523 is close to 3 * pi / 180, so the sine makes three waves round the globe and
  // the coast meets itself at the two map edges. At longitude -40 the sum is about -69 - 1.3 - 8 =
  // -78.3, at -62 about -64.3.
  return -69.0 + 1.5 * std::sin(lon * 0.0523) - 8.0 * bump(lon, -40, 12) - 9.0 * bump(lon, -175, 14) +
         6.0 * bump(lon, -62, 4);
}

// 1 inside an ellipse over the box, falling to 0 across a ragged edge.
double soft_area(double lon, double lat, const double (&box)[4], double noise) {
  // The box holds west, east, south and north. Its sides must differ, since half their distance is
  // the divisor below.
  double cx = 0.5 * (box[0] + box[1]), cy = 0.5 * (box[2] + box[3]);
  double rx = 0.5 * (box[1] - box[0]), ry = 0.5 * (box[3] - box[2]);
  double dx = (lon - cx) / rx, dy = (lat - cy) / ry;
  // The plain distance is 1 on the ellipse that touches the box sides. Noise shifts this distance
  // and not the result, so the edge wanders while the core stays solid: a noise of 0.5 adds 0.175,
  // as if the point lay that much further out.
  double d = std::sqrt(dx * dx + dy * dy) + 0.35 * noise;
  return 1.0 - smoothstep(0.55, 1.05, d);
}

// Channels are fractions of full brightness and become bytes when a pixel is stored, so the layers
// blend without rounding in between.
struct rgb { double r, g, b; };
// Lays a share t of b over a. Repeated calls stack layers, and a later layer hides the earlier
// ones as its share nears 1.
rgb mixc(rgb a, rgb b, double t) { return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)}; }

}  // namespace

// Water has to follow land, because both write to the same bytes and the last one wins. Antarctica
// is not in the ring tables: it is whatever lies south of the coast curve.
std::vector<std::uint8_t> world_land_mask(int width, int height) {
  std::vector<std::uint8_t> mask(std::size_t(width) * height, 0);
  fill_rings(land_rings(), 1, width, height, mask);
  fill_rings(water_rings(), 0, width, height, mask);
  for (int y = 0; y < height; ++y) {
    double lat = 90.0 - (y + 0.5) * 180.0 / height;
    for (int x = 0; x < width; ++x) {
      double lon = -180.0 + (x + 0.5) * 360.0 / width;
      if (lat < antarctic_coast(lon)) mask[std::size_t(y) * width + x] = 1;
    }
  }
  return mask;
}

// Works from position alone and does not look at the land mask, so points at sea get values too.
// Overlapping areas are joined by maximum, which keeps a place inside two areas from exceeding the
// stronger one.
climate world_climate(double lon, double lat) {
  climate c;
  // Each row is west, east, south, north, the order soft_area reads.
  static const double dry_areas[][4] = {
      {-17, 36, 14, 33},     // Sahara
      {35, 60, 13, 32},      // Arabia
      {52, 72, 25, 42},      // Iran and the Turan lowland
      {75, 120, 36, 48},     // Taklamakan and Gobi
      {116, 146, -33, -18},  // Australian interior
      {11, 27, -30, -16},    // Namib and Kalahari
      {-120, -103, 25, 40},  // North American south-west
      {-73, -67, -29, -13},  // Atacama
      {-72, -63, -51, -37},  // Patagonia
  };
  static const double ranges[][4] = {
      {70, 104, 26, 39},      // Himalaya and Tibet
      {-75, -64, -50, 6},     // Andes
      {-126, -104, 34, 62},   // Rocky Mountains
      {5, 16, 44.5, 48},      // Alps
      {39, 49, 40.5, 44},     // Caucasus
  };
  // One value roughens the dry areas and Greenland alike. The ranges get their own noise on a 3
  // degree grid instead of 7, for finer edges.
  double noise = fbm((lon + 180) / 7.0, (lat + 90) / 7.0, 4, 0, 91);
  for (const auto& a : dry_areas) c.dry = std::max(c.dry, soft_area(lon, lat, a, noise));
  double ridge_noise = fbm((lon + 180) / 3.0, (lat + 90) / 3.0, 3, 0, 92);
  // The factor holds mountains to 0.8 at most, so some of the ground colour still shows.
  for (const auto& r : ranges) c.mountain = std::max(c.mountain, 0.8 * soft_area(lon, lat, r, ridge_noise));
  const double greenland[4] = {-75, -12, 58, 86};
  // The edges are given high to low: the ice starts at -62 and is complete at -66 going south.
  c.ice = std::max(soft_area(lon, lat, greenland, noise), smoothstep(-62, -66, lat));
  c.ice = std::max(c.ice, smoothstep(79, 83, lat));
  return c;
}

// The result holds exactly 0 or 1. Offsets are in pixels, so a larger picture gets coasts
// roughened over a shorter real distance.
std::vector<float> world_ragged_land(int w, int h) {
  std::vector<std::uint8_t> mask = world_land_mask(w, h);
  // Ragged coasts: sample the outline through a small noise displacement.
  std::vector<float> land(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double dx = 3.0 * fbm(x / 24.0, y / 24.0, 4, 0, 31);
      // Sampling elsewhere in the noise keeps dy from following dx; equal offsets would push
      // coasts along a single diagonal.
      double dy = 3.0 * fbm(x / 24.0 + 50, y / 24.0, 4, 0, 32);
      // Columns wrap round the globe and rows stop at the poles. The second modulo is for negative
      // remainders: with w = 100, column 1 moved by -3 gives -2, then 98.
      int sx = ((x + int(std::lround(dx))) % w + w) % w, sy = std::clamp(y + int(std::lround(dy)), 0, h - 1);
      land[std::size_t(y) * w + x] = mask[std::size_t(sy) * w + sx] ? 1.0f : 0.0f;
    }
  return land;
}

std::vector<std::uint8_t> world_day_picture(int w, int h) {
  std::vector<float> land = world_ragged_land(w, h);
  // Nearness to the coast, for shallow water: a wide separable box blur of the land mask.
  std::vector<float> near = land, tmp(land.size());
  const int rad = 10;
  // Each pass blurs rows into tmp and then columns back into near, so a sum does not read values
  // already replaced in the same step. Two passes of radius 10 spread land up to 20 pixels along
  // each axis, with a smoother fall-off than one. The land array itself stays sharp for the test
  // further down.
  for (int pass = 0; pass < 2; ++pass) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double s = 0;
        for (int k = -rad; k <= rad; ++k) s += near[std::size_t(y) * w + std::size_t(((x + k) % w + w) % w)];
        tmp[std::size_t(y) * w + x] = float(s / (2 * rad + 1));
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double s = 0;
        // Past the top or bottom the edge row is repeated, so the divisor of 21 holds there too.
        for (int k = -rad; k <= rad; ++k) s += tmp[std::size_t(std::clamp(y + k, 0, h - 1)) * w + x];
        near[std::size_t(y) * w + x] = float(s / (2 * rad + 1));
      }
  }
  std::vector<std::uint8_t> px(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    double lat = 90.0 - (y + 0.5) * 180.0 / h;
    for (int x = 0; x < w; ++x) {
      double lon = -180.0 + (x + 0.5) * 360.0 / w;
      std::size_t i = std::size_t(y) * w + x;
      rgb c;
      if (land[i] > 0.5f) {
        climate cl = world_climate(lon, lat);
        double relief = fbm(x / 20.0, y / 20.0, 6, 0, 41);
        rgb forest{0.13, 0.32, 0.12}, grass{0.42, 0.52, 0.25}, desert{0.80, 0.68, 0.46}, tundra{0.50, 0.50, 0.42},
            rock{0.50, 0.45, 0.40}, ice{0.94, 0.95, 0.97};
        // 1 at the equator, 0.5 at latitude 30 and 0 from 60 on. At 30 the forest share is 0.35 +
        // 0.25 = 0.6 before the relief noise.
        double wet = clamp01(1.0 - std::fabs(lat) / 60.0);
        c = mixc(grass, forest, clamp01(0.35 + 0.5 * wet + 0.3 * relief));
        // The order of the layers decides what shows: tundra covers the greens, then desert, rock
        // and last ice, so an icy mountain is white.
        c = mixc(c, tundra, smoothstep(55, 68, std::fabs(lat)));
        c = mixc(c, desert, clamp01(cl.dry * (0.85 + 0.3 * relief)));
        c = mixc(c, rock, clamp01(cl.mountain * (0.5 + 0.8 * ridged(x / 16.0, y / 16.0, 4, 0, 42))));
        c = mixc(c, ice, cl.ice);
        // Ice gets weaker mottling: the noise factor falls from 0.2 on bare ground to 0.06 on full
        // ice.
        double shade = 0.9 + 0.2 * (1.0 - 0.7 * cl.ice) * fbm(x / 6.0, y / 6.0, 3, 0, 43);
        c = {c.r * shade, c.g * shade, c.b * shade};
      } else {
        // Beside a straight coast the blur is near 0.5, and 0.5 * 2.2 clamps to 1, the full shelf
        // colour. A value of 0.2 gives 0.44, and water out of reach of the blur stays deep.
        double shallow = clamp01(near[i] * 2.2);
        rgb deep{0.03, 0.10, 0.30}, shelf{0.10, 0.30, 0.50};
        c = mixc(deep, shelf, shallow);
        double var = 0.03 * fbm(x / 40.0, y / 40.0, 4, 0, 44);
        c = {c.r + var, c.g + var, c.b + var};
        c = mixc(c, rgb{0.85, 0.90, 0.95}, smoothstep(-66, -72, lat) * 0.7);  // Antarctic pack ice
      }
      px[i * 3 + 0] = to_byte(c.r);
      px[i * 3 + 1] = to_byte(c.g);
      px[i * 3 + 2] = to_byte(c.b);
    }
  }
  return px;
}

}  // namespace tool
