// The frame-rate overlay drawn into the Direct3D target before each flip, and
// the recorder that writes the rate over time into "fpsNN.txt". The recorder is
// started and stopped from the GUI thread while the flip writes it: both sides
// hold the driver lock.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "pellar_private.h"
#include "wine/kernel.h"
#include "wine/memory.h"

// Counts presented frames, keeps a sliding frame rate and shows it as textured quads, with
// optional memory and status lines. PELLAR_DisplayFPS drives everything: it calls compute_fps,
// which updates the rate and, while recording, writes a sample line whenever the period has run
// out. FPS_resetFramerateData opens the record and zeroes its totals, and FPS_saveFramerateData
// writes the last partial period and a summary before closing it. The sample helpers take no lock
// themselves and rely on their callers holding it.
std::int32_t last_fps = 0;

namespace {

// ---- the font: 128 glyphs of 13 rows of 8 pixels, bottom row first, bit 7 leftmost --

struct Glyph5x7 {
  // Used directly as an index into the 128-entry font, so it must be below 128.
  char c;
  std::uint8_t rows[7];  // top down, bit 4 leftmost
};

// The characters the overlay writes; every other glyph is blank.
constexpr Glyph5x7 kGlyphs[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}}, {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}}, {'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}}, {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}}, {'g', {0x00, 0x0F, 0x11, 0x11, 0x0F, 0x01, 0x0E}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}}, {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}}, {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
};

constexpr int kGlyphRows = 13;
// Three blank rows above and three below the 7-row shape fill the 13 rows.
constexpr int kGlyphTop = 3;  // the 5x7 shape sits in rows 3..9 (top down), columns 1..5

struct Font {
  std::uint8_t rows[128][kGlyphRows] = {};
};

constexpr Font MakeFont() {
  Font f;
  for (const Glyph5x7& g : kGlyphs) {
    for (int r = 0; r < 7; ++r) {
      // Shifting by 2 moves bit 4 to bit 6, which is column 1: 0x0E becomes 0x38, columns 2 to 4.
      // The index turns the shape upside down for storage, so the top row (r = 0) goes to 12 - 3 =
      // 9 and the last to 3.
      f.rows[static_cast<int>(g.c)][kGlyphRows - 1 - (kGlyphTop + r)] = static_cast<std::uint8_t>(g.rows[r] << 2);
    }
  }
  return f;
}

constexpr Font profile_font = MakeFont();
constexpr int kFontTextureSize = 128;

// ---- the counter ---------------------------------------------------------------------

constexpr int kRing = 5;
// Frames and milliseconds of the latest intervals, one slot each; count_ptr marks the slot being
// filled.
std::int32_t count_list[kRing] = {};
std::int32_t time_list[kRing] = {};
int count_ptr = 0;
// Running sums over the finished slots, so the rate needs no loop over the ring.
std::int32_t cur_count = 0, cur_time = 0;
DWORD last_time = 0;
std::int32_t beat = 0;
DWORD last_beat = 0;
std::int32_t cycle = 0;
DWORD last_cycle = 0;
wine::MEMORYSTATUSEX mem_status{};
DWORD last_mem_update = 0;
bool memKnown = false;

// ---- the recorder ---------------------------------------------------------------------

std::FILE* record_fp = nullptr;
DWORD recordingStartTime = 0;
// The frame total grows on each compute_fps call, recording or not, and is zeroed when a recording
// starts. The time total is refreshed only when a sample is due or the recording is saved.
long totalFrameCount = 0, totalFrameTime = 0;
long minFrameRate = 0, maxFrameRate = 0;
DWORD periodStartTime = 0;
// Copies of the totals taken at the start of the period; a sample's own figures are the
// differences from them.
long periodTotalCount = 0, periodTotalTime = 0;
long periodMinFrameRate = 0, periodMaxFrameRate = 0;

// Needs an open record_fp; both callers make sure of that first.
void WriteTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::strftime(text, sizeof text, "%H:%M:%S, %d/%m/%Y", &local);
  std::fprintf(record_fp, "%s\n", text);
}

// Frames per second over a span; a span of no time has no rate.
double Rate(long frames, long milliseconds) {
  return milliseconds > 0 ? static_cast<double>(frames) * 1000.0 / static_cast<double>(milliseconds) : 0.0;
}

// A stat that fails for whatever reason counts as a free name.
bool Exists(const char* name) {
  struct stat info {};
  return stat(name, &info) == 0;
}

}  // namespace

// Rounds to the nearest megabyte by adding half of one first: 1.5 MB (1572864 bytes) becomes 2,
// while 1.25 MB becomes 1.
unsigned long long ConvMB(unsigned long long bytes) { return (bytes + 0x80000) >> 20; }

void compute_fps() {
  const DWORD now = wine::GetTickCount();
  ++count_list[count_ptr];
  // Unsigned subtraction keeps the difference right when the tick counter wraps to 0.
  if (now - last_time > 200) {
    time_list[count_ptr] = static_cast<std::int32_t>(now - last_time);
    cur_count += count_list[count_ptr];
    cur_time += time_list[count_ptr];
    // The sums now cover up to five intervals, including the one just closed. Five intervals of
    // 210 ms with 12 frames each give 60 * 1000 / 1050 = 57, rounded down.
    last_fps = cur_time > 0 ? cur_count * 1000 / cur_time : 0;
    if (pellaroptions.recording) {
      minFrameRate = std::min<long>(minFrameRate, last_fps);
      maxFrameRate = std::max<long>(maxFrameRate, last_fps);
      periodMinFrameRate = std::min<long>(periodMinFrameRate, last_fps);
      periodMaxFrameRate = std::max<long>(periodMaxFrameRate, last_fps);
    }
    count_ptr = (count_ptr + 1) % kRing;
    // The next slot holds the oldest interval. Its values must leave the sums before they are
    // cleared, or the sums would keep them for good.
    cur_count -= count_list[count_ptr];
    cur_time -= time_list[count_ptr];
    count_list[count_ptr] = 0;
    time_list[count_ptr] = 0;
    last_time = now;
  }
  ++totalFrameCount;
  if (pellaroptions.recording && static_cast<long>(now - periodStartTime) > pellaroptions.RecordSamplePeriod) {
    // The sample line takes its duration from totalFrameTime, so this has to be brought up to date
    // before the call.
    totalFrameTime = static_cast<long>(now - recordingStartTime);
    FPS_writeSampleData();
  }
  if (now - last_beat > 500) {
    beat = 1;
    last_beat = now;
  }
  while (now - last_cycle >= 5000) last_cycle += 5000;
  // Stays between 0 and 4999, because last_cycle moves in whole steps: with last_cycle at 10000
  // and now at 17300 it becomes 15000, leaving 2300.
  cycle = static_cast<std::int32_t>(now - last_cycle);
  // Memory figures are refreshed about once a second instead of on each frame; memKnown forces the
  // first reading whatever the tick count is.
  if (!memKnown || now - last_mem_update >= 1001) {
    // Windows requires the structure's length to be filled in before the call.
    mem_status.dwLength = sizeof mem_status;
    wine::GlobalMemoryStatusEx(&mem_status);
    last_mem_update = now;
    memKnown = true;
  }
}

void FPS_markSampleStart() {
  periodStartTime = wine::GetTickCount();
  periodTotalCount = totalFrameCount;
  periodTotalTime = totalFrameTime;
  // Starts far above a real frame rate so that the first measured rate replaces it; the maximum
  // starts at 0 for the same reason.
  periodMinFrameRate = 100000000;
  periodMaxFrameRate = 0;
}

void FPS_writeSampleData() {
  if (record_fp == nullptr) return;
  const long frames = totalFrameCount - periodTotalCount, milliseconds = totalFrameTime - periodTotalTime;
  // The columns follow the header line written when the file was opened. Thirty frames in 500 ms
  // appear with an average of 60.
  std::fprintf(record_fp, "%ld,%ld,%ld,%g,%ld,%ld%s\n", static_cast<long>(periodStartTime), frames, milliseconds,
               Rate(frames, milliseconds), periodMinFrameRate, periodMaxFrameRate,
               pellaroptions.markPeriod ? ",*" : "");
  // The mark belongs to one period only, so it is cleared once its line is written. The new period
  // starts last, since that overwrites the values just printed.
  pellaroptions.markPeriod = 0;
  FPS_markSampleStart();
}

// The pattern is a printf format that takes one int. Starting again during a recording closes the
// earlier file without a summary.
void FPS_resetFramerateData(const char* namePattern) {
  PellarLock lock;
  pellaroptions.recording = 1;
  pellaroptions.markPeriod = 0;
  totalFrameCount = totalFrameTime = 0;
  minFrameRate = 10000000;
  maxFrameRate = 0;
  // Periods under 200 ms would be shorter than one rate measurement, so they are replaced by 400.
  if (pellaroptions.RecordSamplePeriod < 200) pellaroptions.RecordSamplePeriod = 400;
  recordingStartTime = wine::GetTickCount();
  FPS_markSampleStart();
  if (record_fp) std::fclose(record_fp);
  record_fp = nullptr;
  char name[64];
  int n = 0;
  for (; n < 100; ++n) {
    std::snprintf(name, sizeof name, namePattern, n);
    if (!Exists(name)) break;
  }
  // With all hundred names taken, the number -1 is used, and opening for writing replaces an
  // earlier file of that name.
  if (n == 100) std::snprintf(name, sizeof name, namePattern, -1);
  record_fp = std::fopen(name, "w");
  // Without a file the recording flag stays set, and FPS_writeSampleData returns at once.
  if (record_fp == nullptr) return;
  WriteTime();
  std::fprintf(record_fp, "\nStarting Time Index,Total Frames,Total Time,Average FPS,Min FPS,Max FPS,Flagged Period\n");
}

void FPS_saveFramerateData() {
  PellarLock lock;
  pellaroptions.recording = 0;
  if (record_fp == nullptr) return;
  // Closes the last period at the present moment, so the partial sample and the summary use the
  // same end time.
  totalFrameTime = static_cast<long>(wine::GetTickCount() - recordingStartTime);
  FPS_writeSampleData();
  std::fprintf(record_fp, "\ntotal frames =  %ld\n", totalFrameCount);
  std::fprintf(record_fp, "total time =    %ld ms\n", totalFrameTime);
  std::fprintf(record_fp, "min FPS =       %ld\n", minFrameRate);
  std::fprintf(record_fp, "max FPS =       %ld\n", maxFrameRate);
  std::fprintf(record_fp, "avg FPS =       %g\n", Rate(totalFrameCount, totalFrameTime));
  std::fprintf(record_fp, "\nsample period = %u ms\n", static_cast<unsigned>(pellaroptions.RecordSamplePeriod));
  WriteTime();
  std::fclose(record_fp);
  record_fp = nullptr;
}

// Expects the font texture bound and a projection in pixels with y pointing down. Characters are 8
// by 16 quads placed 10 pixels apart.
void printString(const char* text, int x, int y) {
  glBegin(GL_QUADS);
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p, x += 10) {
    // The texture is a grid of 16 columns and 8 rows of characters. 'A' is 65, so column 1 and row
    // 4: u runs from 1/16 to 2/16 and v from 4/8 to 5/8.
    const float u0 = static_cast<float>(*p % 16) / 16.0f, u1 = static_cast<float>(*p % 16 + 1) / 16.0f;
    const float v0 = static_cast<float>(*p / 16) / 8.0f, v1 = static_cast<float>(*p / 16 + 1) / 8.0f;
    const float x0 = static_cast<float>(x), x1 = x0 + 8, y0 = static_cast<float>(y), y1 = y0 + 16;
    glTexCoord2f(u0, v0);
    glVertex2f(x0, y0);
    glTexCoord2f(u1, v0);
    glVertex2f(x1, y0);
    glTexCoord2f(u1, v1);
    glVertex2f(x1, y1);
    glTexCoord2f(u0, v1);
    glVertex2f(x0, y1);
  }
  glEnd();
}

namespace {

GLuint MakeFontTexture() {
  std::vector<std::uint8_t> pixels(kFontTextureSize * kFontTextureSize, 0);
  for (int i = 0; i < 128; ++i) {
    const int cellX = (i % 16) * 8, cellY = (i / 16) * 16;
    for (int r = 0; r < kGlyphRows; ++r) {
      // Reads the stored rows backwards, so the texture has the glyph's top row first, as
      // printString expects.
      const std::uint8_t bits = profile_font.rows[i][kGlyphRows - 1 - r];
      for (int x = 0; x < 8; ++x) {
        if (bits & (0x80 >> x)) pixels[static_cast<std::size_t>((cellY + r) * kFontTextureSize + cellX + x)] = 255;
      }
    }
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Only level 0 is uploaded, so the texture is declared to have no further levels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Alpha alone is stored: the current GL colour supplies the tint, and blank texels come out
  // fully transparent.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, kFontTextureSize, kFontTextureSize, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
               pixels.data());
  return texture;
}

}  // namespace

void PELLAR_DisplayFPS(GLContextRecord* context, RenderTargetSlot* slot) {
  if (!pellaroptions.ShowFPS) {
    // Recording works with the overlay hidden, so the frame still has to be counted.
    if (pellaroptions.recording) compute_fps();
    return;
  }
  compute_fps();
  char text[64];
  std::vector<std::string> lines;
  std::snprintf(text, sizeof text, "FPS:  %3ld", static_cast<long>(last_fps));
  lines.emplace_back(text);
  if (pellaroptions.ShowMem) {
    std::snprintf(text, sizeof text, "RAM: %4llu/%4llu", ConvMB(mem_status.ullTotalPhys - mem_status.ullAvailPhys),
                  ConvMB(mem_status.ullTotalPhys));
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "SWP: %4llu/%4llu",
                  ConvMB(mem_status.ullTotalPageFile - mem_status.ullAvailPageFile),
                  ConvMB(mem_status.ullTotalPageFile));
    lines.emplace_back(text);
  }
  if (is_multithreaded_gl_enabled) lines.emplace_back("MT GL: ON");
  if (pellaroptions.recording) lines.emplace_back(pellaroptions.markPeriod ? "Recording... *" : "Recording...");

  PELLAR_SDLGL_StartDraw(context, slot, nullptr, 0x40000, 2);
  // Built on first use and kept in the context record, since a texture name is valid only in its
  // own context or those sharing with it. The context must be current by now.
  if (context->fontTexture == 0) context->fontTexture = MakeFontTexture();

  // Pixel coordinates from the top left of the target.
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  // Saves the state changed below for the application's own drawing. Matrices are not part of
  // these attribute groups, so they are pushed separately.
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Bottom and top are passed swapped, which puts y = 0 at the upper edge.
  glOrtho(0, viewport[2], viewport[3], 0, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, context->fontTexture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  struct Pass {
    GLfloat r, g, b, a;
    int offset;
  };
  // A translucent black copy shifted by one pixel goes first as a shadow, then the light green
  // text over it. Lines are 16 pixels apart, so the second starts at y = 17 and then at 16.
  for (const Pass& pass : {Pass{0, 0, 0, 0.75f, 1}, Pass{0.5f, 1, 0.5f, 1, 0}}) {
    glColor4f(pass.r, pass.g, pass.b, pass.a);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      printString(lines[i].c_str(), pass.offset, pass.offset + 16 * static_cast<int>(i));
    }
  }
  // Each pop acts on the selected matrix stack, so the mode is set before it.
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glPopAttrib();
  PELLAR_SDLGL_EndDraw(context, nullptr, 0x40000, 2);
}
