#include "design/motion.h"
#include "presentation/hudstate.h"
#include "presentation/hudview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <vector>

// The HUD's card moved in and out through its motion effect, frame by frame as a 60 Hz display draws it,
// with the card's content unchanged: prints the median milliseconds of one fade in and out.
//   fadebench [FADES]     (run with QT_QPA_PLATFORM=offscreen)
int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    const int fades = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    presentation::HUDState state;
    presentation::HUDModel model;
    model.title = QStringLiteral("Tavrenix is running");
    model.subtitle = QStringLiteral("Ctrl+Alt+1  ·  Ctrl+Alt+2");
    model.tone = presentation::HUDModel::Tone::success;
    state.setModel(model);
    presentation::HUDView view(state);
    view.resize(view.sizeHint());
    view.show();
    QApplication::processEvents();

    design::Pose hidden;
    hidden.opacity = 0;
    hidden.blur = 6;
    hidden.offset = QPointF(0, -8);
    hidden.scale = 0.96;
    auto *effect = new design::MotionEffect;
    view.setGraphicsEffect(effect);
    // A spring reaches rest in about 12 frames in, and a quicker one 8 frames out.
    const auto frames = [&](int count, bool in) {
        for (int frame = 1; frame <= count; ++frame) {
            const qreal t = qreal(frame) / count;
            effect->setPose(design::Pose::mix(hidden, design::Pose(), in ? t : 1 - t));
            view.grab();
        }
        effect->rest(); // as the motion does once it settles
    };
    std::vector<double> times;
    for (int fade = 0; fade <= fades; ++fade) {
        QElapsedTimer timer;
        timer.start();
        frames(12, true);
        frames(8, false);
        if (fade > 0)
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("%.2f\n", times[times.size() / 2]);
    return 0;
}
