// Off-screen painting with gdi32 (and the user32 painting helpers): device
// contexts, bitmaps, brushes, clip regions, edges and text.
//
// Windows only, like platform/Dialog.h: the Linux program draws nothing.
#pragma once

#include <cstdint>

#include "platform/Dialog.h"

namespace lbx::platform {

using DeviceContext = void*;
using GdiObject = void*;

// Room for the system's PAINTSTRUCT, which BeginPaint fills and EndPaint takes back.
struct PaintRecord {
  alignas(8) unsigned char storage[96];
};

// System colour indexes (COLOR_ values) and the stock font lbx draws with.
inline constexpr int kColorHighlight = 13;
inline constexpr int kColorHighlightText = 14;
inline constexpr int kStockAnsiVariableFont = 12;  // ANSI_VAR_FONT

DeviceContext BeginPaint(WindowHandle window, PaintRecord* record);
void EndPaint(WindowHandle window, PaintRecord* record);

DeviceContext CreateCompatibleDeviceContext(DeviceContext context);
void DeleteDeviceContext(DeviceContext context);
GdiObject CreateCompatibleBitmap(DeviceContext context, std::int32_t width, std::int32_t height);
// Selects object into context and returns the object it replaces.
GdiObject SelectObject(DeviceContext context, GdiObject object);
void DeleteObject(GdiObject object);
GdiObject GetStockObject(int index);

// A system colour as a COLORREF (0x00BBGGRR).
std::uint32_t GetSystemColor(int index);
GdiObject CreateSolidBrush(std::uint32_t color);
void FillRect(DeviceContext context, const PixelRect& rect, GdiObject brush);

// Text drawn from now on leaves the background as it is.
void SetTransparentBackground(DeviceContext context);
void SetTextColor(DeviceContext context, std::uint32_t color);
// Draws text on one line, centred horizontally and vertically in rect.
void DrawCenteredText(DeviceContext context, const char* text, const PixelRect& rect);

// Draws a sunken edge on all four sides of rect and shrinks rect to the area
// inside it.
void DrawSunkenEdge(DeviceContext context, PixelRect* rect);

GdiObject CreateRectRegion(const PixelRect& rect);
// Restricts drawing to region (a copy of it is taken).
void SelectClipRegion(DeviceContext context, GdiObject region);

// Copies width x height pixels from the top left of source to the top left of target.
void CopyPixels(DeviceContext target, DeviceContext source, std::int32_t width, std::int32_t height);

}  // namespace lbx::platform
