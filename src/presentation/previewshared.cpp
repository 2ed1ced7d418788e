#include "presentation/preview.h"

#include "platform/linux/x11naturalscrolling.h"
#include "presentation/resultviewer.h"

namespace presentation {

Preview &Preview::shared()
{
    static QtCardScreens screens;
    static SteadyPreviewClock clock;
    static platform::X11NaturalScrolling naturalScrolling;
    // Deliberately never destroyed: its window must not outlive the application object at exit.
    static Preview *instance = new Preview(screens, clock, naturalScrolling, [](const PreviewItem &item) {
        ResultViewer::shared().show(item.title, item.provider, item.text, item.elapsedMs);
    });
    return *instance;
}

} // namespace presentation
