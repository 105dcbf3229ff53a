// The progress bar control: static 1050 of the main dialog with its window
// procedure replaced. It keeps the last percentage and text it was sent and
// paints a sunken frame, the bar in the highlight colour and the text centred
// over it, inverted where the bar covers it. Every paint goes to an
// off-screen bitmap first and reaches the screen in one copy, so the bar
// never flickers; nothing is cached between paints.
#include "ui/win32/ProgressBar.h"

#include "platform/Dialog.h"
#include "platform/Paint.h"
#include "platform/Window.h"
#include "startup/SfxSession.h"
#include "ui/ProgressBar.h"

namespace lbx {

namespace {

constexpr int kProgressBarId = 1050;

struct ProgressBarState {
  std::int32_t progressPercent;
  char progressText[kProgressTextSize];
  // The static control's own procedure, for every message not handled here.
  void* previousProcedure;
};

ProgressBarState gProgressBar;

std::intptr_t OnSetText(platform::WindowHandle control, std::uintptr_t percent, const char* name) {
  gProgressBar.progressPercent = static_cast<std::int32_t>(percent);
  FormatProgressText(gProgressBar.progressText, kProgressTextSize, name, gProgressBar.progressPercent);
  // Painted now, inside this message, so the bar is current before the pass goes on.
  platform::RepaintNow(control);
  return 1;
}

void OnPaint(platform::WindowHandle control) {
  using namespace platform;
  PaintRecord record;
  DeviceContext screen = BeginPaint(control, &record);
  PixelRect client{0, 0, 0, 0};
  GetClientRect(control, &client);
  const std::int32_t width = client.right;
  const std::int32_t height = client.bottom;

  DeviceContext memory = CreateCompatibleDeviceContext(screen);
  GdiObject bitmap = CreateCompatibleBitmap(screen, width, height);
  GdiObject screenBitmap = SelectObject(memory, bitmap);
  GdiObject barBrush = CreateSolidBrush(GetSystemColor(kColorHighlight));
  GdiObject backgroundBrush = CreateSolidBrush(GetSystemColor(kColorHighlightText));
  SelectObject(memory, GetStockObject(kStockAnsiVariableFont));
  SetTransparentBackground(memory);

  PixelRect inner{0, 0, width, height};
  DrawSunkenEdge(memory, &inner);
  FillRect(memory, inner, backgroundBrush);
  const std::int32_t x = ProgressFillRight(gProgressBar.progressPercent, inner.right);
  const PixelRect filled{inner.left, inner.top, x, inner.bottom};
  const PixelRect rest{x, inner.top, inner.right, inner.bottom};
  FillRect(memory, filled, barBrush);

  // The same text twice, each time clipped to one part, centred in the whole
  // client area: highlight-text colour on the bar, highlight colour beside it.
  GdiObject filledRegion = CreateRectRegion(filled);
  SelectClipRegion(memory, filledRegion);
  SetTextColor(memory, GetSystemColor(kColorHighlightText));
  DrawCenteredText(memory, gProgressBar.progressText, client);
  GdiObject restRegion = CreateRectRegion(rest);
  SelectClipRegion(memory, restRegion);
  SetTextColor(memory, GetSystemColor(kColorHighlight));
  DrawCenteredText(memory, gProgressBar.progressText, client);

  CopyPixels(screen, memory, width, height);
  SelectObject(memory, screenBitmap);
  DeleteDeviceContext(memory);
  EndPaint(control, &record);
  DeleteObject(bitmap);
  DeleteObject(barBrush);
  DeleteObject(backgroundBrush);
  DeleteObject(filledRegion);
  DeleteObject(restRegion);
}

std::intptr_t ProgressBarProcedure(platform::WindowHandle control, std::uint32_t message, std::uintptr_t wParam,
                                   std::intptr_t lParam) {
  switch (message) {
    case platform::kWmEraseBackground:
      // The paint covers every pixel.
      return 1;
    case platform::kWmSetText:
      return OnSetText(control, wParam, reinterpret_cast<const char*>(lParam));
    case platform::kWmPaint:
      OnPaint(control);
      return 0;
    default:
      return platform::CallWindowProcedure(gProgressBar.previousProcedure, control, message, wParam, lParam);
  }
}

}  // namespace

void AttachProgressBar(platform::WindowHandle control) {
  gProgressBar.previousProcedure = platform::SubclassWindow(control, ProgressBarProcedure);
}

void ShowProgress(std::uint32_t percent, const char* name) {
  platform::SendItemSetText(gSession.mainWindow, kProgressBarId, percent, name);
}

}  // namespace lbx
