#pragma once

namespace platform {

/// Keeps the X11 `WM_NAME` of every window of the application equal to its `_NET_WM_NAME`. Qt writes
/// `_NET_WM_NAME` well, but converts `WM_NAME` through the C library's locale, which Xlib often does not know:
/// a title beyond Latin-1 then reads as garbage ("Tavrenix â\x80\x94 Settings") in tools and window lists that
/// read `WM_NAME` only. Main thread; on the xcb platform only; installing again does nothing.
void installX11WindowNames();

} // namespace platform
