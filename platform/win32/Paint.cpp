// Off-screen painting on Windows: gdi32, and user32's edge, fill and text helpers.
#include "platform/Paint.h"

#include "platform/win32/Win32Api.h"

namespace lbx::platform {

namespace {

// The caller's record is raw storage that Record reinterprets as a PAINTSTRUCT; a smaller or less
// aligned one would let BeginPaint write past it or misaligned.
static_assert(sizeof(PAINTSTRUCT) <= sizeof(PaintRecord) && alignof(PAINTSTRUCT) <= alignof(PaintRecord),
              "PaintRecord must hold a PAINTSTRUCT");

HDC Context(DeviceContext context) { return static_cast<HDC>(context); }

PAINTSTRUCT* Record(PaintRecord* record) { return reinterpret_cast<PAINTSTRUCT*>(record->storage); }

RECT ToRect(const PixelRect& rect) { return RECT{rect.left, rect.top, rect.right, rect.bottom}; }

}  // namespace

// Meant for handling WM_PAINT: it validates the update region, and EndPaint must follow with the
// same window and record.
DeviceContext BeginPaint(WindowHandle window, PaintRecord* record) {
  return ::BeginPaint(static_cast<HWND>(window), Record(record));
}

void EndPaint(WindowHandle window, PaintRecord* record) { ::EndPaint(static_cast<HWND>(window), Record(record)); }

DeviceContext CreateCompatibleDeviceContext(DeviceContext context) { return ::CreateCompatibleDC(Context(context)); }

void DeleteDeviceContext(DeviceContext context) {
  if (context != nullptr) ::DeleteDC(Context(context));
}

// Pass the window's context, not a fresh memory context: that one holds a monochrome bitmap, and
// the result would be monochrome too.
GdiObject CreateCompatibleBitmap(DeviceContext context, std::int32_t width, std::int32_t height) {
  return ::CreateCompatibleBitmap(Context(context), width, height);
}

// Returns the object selected before. Keep it and select it back before deleting the new one,
// since an object still selected into a context must not be deleted.
GdiObject SelectObject(DeviceContext context, GdiObject object) {
  return ::SelectObject(Context(context), static_cast<HGDIOBJ>(object));
}

void DeleteObject(GdiObject object) {
  if (object != nullptr) ::DeleteObject(static_cast<HGDIOBJ>(object));
}

GdiObject GetStockObject(int index) { return ::GetStockObject(index); }

std::uint32_t GetSystemColor(int index) { return ::GetSysColor(index); }

// The colour has red in the low byte: 0x0000FF is pure red and 0xFF0000 pure blue. The caller
// releases the brush with DeleteObject.
GdiObject CreateSolidBrush(std::uint32_t color) { return ::CreateSolidBrush(color); }

// The right and bottom edges are excluded, so a rectangle from 0 to 10 fills pixels 0 to 9.
void FillRect(DeviceContext context, const PixelRect& rect, GdiObject brush) {
  const RECT r = ToRect(rect);
  ::FillRect(Context(context), &r, static_cast<HBRUSH>(brush));
}

void SetTransparentBackground(DeviceContext context) { ::SetBkMode(Context(context), TRANSPARENT); }

void SetTextColor(DeviceContext context, std::uint32_t color) { ::SetTextColor(Context(context), color); }

void DrawCenteredText(DeviceContext context, const char* text, const PixelRect& rect) {
  // Works on a copy because DrawTextA takes a writable rectangle. Vertical centring takes effect
  // only together with DT_SINGLELINE, and -1 means that the text ends at its terminator.
  RECT r = ToRect(rect);
  ::DrawTextA(Context(context), text, -1, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

// Narrows the caller's rectangle to the area inside the edge, ready for filling. The edge is two
// pixels wide, so 0, 0, 100, 20 becomes 2, 2, 98, 18.
void DrawSunkenEdge(DeviceContext context, PixelRect* rect) {
  RECT r = ToRect(*rect);
  ::DrawEdge(Context(context), &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  *rect = PixelRect{r.left, r.top, r.right, r.bottom};
}

GdiObject CreateRectRegion(const PixelRect& rect) {
  return ::CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
}

// The context takes a copy of the region, so the caller still has to delete its own. A null region
// removes the clipping.
void SelectClipRegion(DeviceContext context, GdiObject region) {
  ::SelectClipRgn(Context(context), static_cast<HRGN>(region));
}

// Both rectangles start at the origin, so the finished off-screen picture lands at the top left
// corner of the target.
void CopyPixels(DeviceContext target, DeviceContext source, std::int32_t width, std::int32_t height) {
  ::BitBlt(Context(target), 0, 0, width, height, Context(source), 0, 0, SRCCOPY);
}

}  // namespace lbx::platform
