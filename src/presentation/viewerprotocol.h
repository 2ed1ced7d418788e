#pragma once

#include "platform/framedjson.h"

namespace presentation {

/// The messages between the tray process and its result viewer, over the viewer's standard input and a
/// pipe back, framed as platform::FramedJson, each with a "type". Tray to viewer: "show" (title, provider,
/// text, elapsedMs, language, dark). Viewer to tray: "copy" (text) and "closed" (the window went away).
namespace ViewerProtocol {

using platform::FramedJson::encode;
using platform::FramedJson::maxMessageBytes;
using platform::FramedJson::Reader;

} // namespace ViewerProtocol
} // namespace presentation
